#include "snmpmgr/detail_reader.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <unordered_map>
#include <vector>

#include "res/string_ids.h"
#include "res/string_table.h"
#include "snmp/messages.h"
#include "snmpmgr/snmp_session.h"

namespace snmpmgr {
namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kTabScanLength = 256;
constexpr smiINT32 kMaxRequestId = 0x7FFFFFFF;
// New devices are started in bursts, with their answers taken in between, so
// that the answers of one burst fit the session socket's receive buffer.
constexpr size_t kStartBurst = 32;
constexpr uint32_t kBurstPauseMs = 10;

enum class Stage { kFirmware, kTexts };

// A received message read out at once: the library's handle table is small,
// so nothing of it stays held while others are received.
struct Answer {
  smiINT32 request_id = 0;
  std::string source;
  int result = kSnmpOk;  // the PDU's type and error status as a layer code
  std::vector<CSnmpVarBind> varbinds;
};

Answer ReadAnswer(ReceivedMessage& got) {
  Answer answer{got.request_id, std::move(got.source), kPduDataFailed, {}};
  smiINT type = 0, status = 0, index = 0;
  HSNMP_VBL list = 0;
  if (SnmpGetPduData(got.pdu.get(), &type, nullptr, &status, &index, &list) != 0) {
    if (type != SNMP_PDU_RESPONSE) {
      answer.result = kNotAResponse;
    } else if (status != SNMP_ERROR_NOERROR) {
      answer.result = ErrorStatusCode(status);
    } else {
      answer.varbinds.resize(SnmpCountVbl(list));
      answer.result = CopyReplyVarBinds(list, answer.varbinds);
    }
  }
  return answer;
}

// One device whose request is on the wire.
struct Flight {
  DetailJob* job = nullptr;
  Stage stage = Stage::kFirmware;
  std::vector<CSnmpVarBind> varbinds;
  size_t ports = 0;
  uint32_t attempts = 0;
  Clock::time_point deadline;
};

std::string Display(const CSnmpVarBind& vb, size_t max) {
  std::string text;
  if (vb.GetDisplayText(text) != kSnmpOk) return {};
  return text.substr(0, max);
}

// Request 2: per port its third text A(i) and second text B(i), then sysLocation.0.
std::vector<CSnmpVarBind> TextRequest(const std::string& root, size_t ports) {
  std::vector<CSnmpVarBind> request;
  for (size_t i = 1; i <= ports; ++i) {
    request.emplace_back(MemberOid(res::kIdsOidPortText, root) + "." + std::to_string(i));
    request.emplace_back(MemberOid(res::kIdsOidPortPrinterId, root) + "." + std::to_string(i));
  }
  request.emplace_back(res::LoadText(res::kIdsOidSysLocation));
  return request;
}

void FillTexts(const std::vector<CSnmpVarBind>& reply, size_t ports, DeviceDetails& details) {
  details.location = Display(reply.back(), kMaxLocationText);
  details.ports.assign(ports, {});
  for (size_t i = 0; i < ports; ++i) {
    std::string text = Display(reply[2 * i], std::string::npos);
    std::replace(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(text.size(), kTabScanLength)),
                 '\t', ' ');
    details.ports[i].port_text = text.substr(0, kMaxPortText);
    details.ports[i].printer_id = Display(reply[2 * i + 1], kMaxPortText);
  }
}

class Reader {
 public:
  Reader(platform::MessageWait& wait, const DetailOptions& options, const VendorRootLookup& vendors,
         const std::function<void(DetailJob&)>& done)
      : wait_(wait), options_(options), vendors_(vendors), done_(done),
        next_id_(RandomFirstRequestId()) {}

  int Run(std::span<DetailJob> jobs) {
    session_ = snmp::OpenSession(&wait_);
    if (!session_) {
      for (DetailJob& job : jobs) job.result = kNoStatusWindow;
      return kNoStatusWindow;
    }
    wait_.SetText(res::kIdsReadingServerInformation, true);
    size_t next = 0;
    while (next < jobs.size() || !flights_.empty()) {
      for (size_t burst = 0; burst < kStartBurst && next < jobs.size() && flights_.size() < options_.max_in_flight;
           ++burst, ++next)
        Start(jobs[next]);
      if (flights_.empty()) continue;
      uint32_t wait_ms = MsToNearestDeadline();
      if (next < jobs.size()) wait_ms = std::min(wait_ms, kBurstPauseMs);
      // Answers taken in while sending need no wait.
      const int outcome = inbox_.empty() ? wait_.WaitForMessage(snmp::kNotice, wait_ms) : static_cast<int>(snmp::kNotice);
      if (outcome == platform::MessageWait::kWaitCancelled) {
        for (auto& [id, flight] : flights_) Finish(flight, kCancelled);
        for (; next < jobs.size(); ++next) Finish(jobs[next], kCancelled);
        return kCancelled;
      }
      // Read whatever waits even after a time-out: a notice may have been
      // lost by a wait that watches other messages too.
      TakeAnswers();
      ResendOrGiveUp();
      TakeAnswers();
    }
    return kSnmpOk;
  }

 private:
  void Start(DetailJob& job) {
    const std::string root = VendorRootFor(job.target.vendor_tag, vendors_, res::LoadText(res::kIdsVendorEnterpriseOid));
    Flight flight;
    flight.job = &job;
    flight.ports = std::min(job.target.port_count, kMaxDetailPorts);
    flight.varbinds.emplace_back(MemberOid(res::kIdsOidFirmwareVersion, root));
    Launch(std::move(flight));
  }

  // Sends the flight's request under a new request id.
  void Launch(Flight flight) {
    const smiINT32 id = next_id_;
    next_id_ = next_id_ >= kMaxRequestId ? 1 : next_id_ + 1;
    flight.attempts = 0;
    if (int result = Send(flight, id); result != kSnmpOk) {
      Finish(flight, result);
      return;
    }
    flights_.emplace(id, std::move(flight));
  }

  // The request is built for each send and freed at once. Answers that wait
  // are taken in first, so that a long burst of sends does not leave them
  // filling the socket's receive buffer.
  int Send(Flight& flight, smiINT32 id) {
    Drain();
    const DeviceQueryTarget& target = flight.job->target;
    if (target.address.empty()) return kEmptyRequest;
    const snmp::EntityHandle entity(SnmpStrToEntity(session_.get(), target.address.c_str()));
    if (!entity) return kEntityFailed;
    const snmp::ContextHandle context = snmp::MakeContext(session_.get(), target.get_community);
    const snmp::VblHandle vbl = MakeVarBindList(session_.get(), flight.varbinds);
    if (!vbl) return kVarBindListFailed;
    const snmp::PduHandle pdu(SnmpCreatePdu(session_.get(), SNMP_PDU_GET, id, 0, 0, vbl.get()));
    if (!pdu) return kPduFailed;
    if (!context) return kNoContext;
    if (SnmpSendMsg(session_.get(), 0, entity.get(), context.get(), pdu.get()) == 0) return kSendFailed;
    ++flight.attempts;
    flight.deadline = Clock::now() + std::chrono::milliseconds(uint64_t{options_.timeout} * kMsPerTimeoutUnit);
    return kSnmpOk;
  }

  uint32_t MsToNearestDeadline() const {
    auto nearest = Clock::time_point::max();
    for (const auto& [id, flight] : flights_) nearest = std::min(nearest, flight.deadline);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(nearest - Clock::now()).count();
    return static_cast<uint32_t>(std::max<int64_t>(left, 1));
  }

  // Receives what waits into the inbox, without acting on it.
  void Drain() {
    for (int i = 0; i < kMaxReceivesPerNotice; ++i) {
      ReceivedMessage got = ReceiveMessage(session_.get());
      if (got.kind == ReceivedMessage::Kind::kNothing) break;
      if (got.kind == ReceivedMessage::Kind::kMessage) inbox_.push_back(ReadAnswer(got));
    }
  }

  // Answers the flights the inbox holds answers for; answering may send the
  // next request, which may add to the inbox.
  void TakeAnswers() {
    Drain();
    while (!inbox_.empty()) {
      Answer answer = std::move(inbox_.front());
      inbox_.pop_front();
      auto it = flights_.find(answer.request_id);
      if (it != flights_.end() && answer.source == it->second.job->target.address) {
        Flight flight = std::move(it->second);
        flights_.erase(it);
        Answered(flight, answer);
      }
    }
  }

  void Answered(Flight& flight, Answer& answer) {
    int result = answer.result;
    if (result == kSnmpOk && answer.varbinds.size() != flight.varbinds.size()) result = kVarBindCountDiffers;
    if (result != kSnmpOk) {
      Finish(flight, result);
      return;
    }
    flight.varbinds = std::move(answer.varbinds);
    DeviceDetails& details = flight.job->details;
    if (flight.stage == Stage::kFirmware) {
      details.firmware = Display(flight.varbinds.front(), kMaxFirmwareText);
      const std::string root =
          VendorRootFor(flight.job->target.vendor_tag, vendors_, res::LoadText(res::kIdsVendorEnterpriseOid));
      flight.stage = Stage::kTexts;
      flight.varbinds = TextRequest(root, flight.ports);
      Launch(std::move(flight));
      return;
    }
    FillTexts(flight.varbinds, flight.ports, details);
    Finish(flight, kSnmpOk);
  }

  void ResendOrGiveUp() {
    const auto now = Clock::now();
    std::vector<smiINT32> expired;
    for (const auto& [id, flight] : flights_) {
      if (flight.deadline <= now) expired.push_back(id);
    }
    for (smiINT32 id : expired) {
      auto it = flights_.find(id);
      if (it == flights_.end()) continue;
      const int result = it->second.attempts <= options_.retries ? Send(it->second, id) : kNoReply;
      if (result == kSnmpOk) continue;
      Flight flight = std::move(it->second);
      flights_.erase(it);
      Finish(flight, result);
    }
  }

  void Finish(Flight& flight, int result) { Finish(*flight.job, result); }
  void Finish(DetailJob& job, int result) {
    job.result = result;
    if (done_) done_(job);
  }

  platform::MessageWait& wait_;
  const DetailOptions& options_;
  const VendorRootLookup& vendors_;
  const std::function<void(DetailJob&)>& done_;
  snmp::SessionHandle session_;
  smiINT32 next_id_;
  std::unordered_map<smiINT32, Flight> flights_;
  std::deque<Answer> inbox_;
};

}  // namespace

int ReadDetails(std::span<DetailJob> jobs, platform::MessageWait& wait, const DetailOptions& options,
                const VendorRootLookup& vendors, const std::function<void(DetailJob&)>& done) {
  return Reader(wait, options, vendors, done).Run(jobs);
}

}  // namespace snmpmgr
