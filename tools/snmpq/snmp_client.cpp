/*
 * Drives the SNMP manager library for the command-line tool. SetAgent fills agent_, which Request
 * needs, so SetAgent must come first. Request opens one session per call with that agent and the
 * given community, sends Get, GetNext or Set, and sorts the result into answered, timed out or
 * failed. Listen replaces the agent and blocks on trap notices through the same wait object. Both
 * Request and Listen turn varbinds into text lines and dotted names through ReadVarBinds.
 */
#include "snmp_client.h"

#include <chrono>

#include "platform/ipv4_text.h"
#include "platform/printable_text.h"
#include "platform/resolve.h"
#include "snmp/value_text.h"
#include "snmpmgr/result_codes.h"

namespace snmpq {
namespace {

constexpr char kSerialPrefix[] = "COM";
// Room for a trap's varbinds: the library's largest list.
constexpr size_t kTrapRoom = 32;
// Listen waits this long for a notice and then simply waits again.
constexpr auto kListenWait = std::chrono::hours(24);

// lines and names stay parallel: entry i of each comes from varbind i, which Show relies on to
// name the failed object.
void ReadVarBinds(std::span<const snmpmgr::CSnmpVarBind> varbinds, Answer& answer) {
  for (const snmpmgr::CSnmpVarBind& vb : varbinds) {
    answer.lines.push_back(snmp::VarBindText(vb.name().oid(), vb.LibraryValue()));
    answer.names.push_back(snmp::OidText(vb.name().oid()));
  }
}

// Only a send failure carries the library's own error code; other codes are shown as they are.
std::string FailureText(int code, SNMPAPI_STATUS library_error) {
  if (code == snmpmgr::kSendFailed) return "cannot send: SNMP library error " + std::to_string(library_error);
  return "request failed (code " + std::to_string(code) + ")";
}

}  // namespace

bool Client::SetAgent(const std::string& host) {
  // Hosts that begin with COM are given as serial addresses and all others as IP addresses.
  // Request fills in the communities later.
  agent_ = {host.starts_with(kSerialPrefix) ? snmpmgr::kAddressSerial : snmpmgr::kAddressIp, host, {}, {}, &wait_};
  // What the library takes as an address (IPv4, a name with dots, COMn, IPX).
  const snmp::SessionHandle probe = snmp::OpenSession(&wait_);
  // If the library turns the text into an entity, the host is kept as written. The probe session
  // and entity are freed at once.
  if (snmp::EntityHandle(SnmpStrToEntity(probe.get(), host.c_str()))) return true;
  // A host name without dots would be taken for an IPX address: resolve it here.
  const std::optional<uint32_t> address = platform::ResolveIpv4(host);
  // A name that does not resolve makes SetAgent fail, which the tool reports as an unknown host.
  if (!address) return false;
  // The resolved address replaces the name in dotted form.
  agent_.address = platform::FormatIpv4(*address);
  return true;
}

Answer Client::Request(smiINT pdu_type, const std::string& community, const std::vector<RequestVarBind>& varbinds,
                       uint32_t timeout_ms, uint32_t retries) {
  Answer answer;
  // The same community is used for reads and writes.
  agent_.get_community = agent_.set_community = community;
  snmpmgr::CSnmpSession session;
  if (session.Open(agent_) != snmpmgr::kSnmpOk) {
    answer.failure = "cannot open an SNMP session";
    return answer;
  }
  // The timeout is rounded up to whole library units, so a nonzero millisecond value never becomes
  // zero: 1 ms gives one unit.
  session.SetTimeout((timeout_ms + snmpmgr::kMsPerTimeoutUnit - 1) / snmpmgr::kMsPerTimeoutUnit);
  session.SetRetries(retries);
  std::vector<snmpmgr::CSnmpVarBind> request;
  for (const RequestVarBind& vb : varbinds) {
    request.emplace_back();
    request.back().name().Assign(smiOID{static_cast<smiUINT32>(vb.name.size()), const_cast<smiUINT32*>(vb.name.data())});
    request.back().TakeLibraryValue(vb.value);
  }
  snmpmgr::ErrorPosition error;
  const int result = pdu_type == SNMP_PDU_SET       ? session.Set(request, error)
                     : pdu_type == SNMP_PDU_GETNEXT ? session.GetNext(request, error)
                                                    : session.Get(request, error);
  answer.error_status = error.status;
  answer.error_index = error.index;
  // An error status counts as an answer even when the call did not return kSnmpOk, so Show can
  // print the status and the failed object.
  if (result == snmpmgr::kSnmpOk || error.status != SNMP_ERROR_NOERROR) {
    // An error status names the request's own variables.
    answer.outcome = Answer::Outcome::kAnswered;
    ReadVarBinds(request, answer);
  } else if (result == snmpmgr::kNoReply) {
    answer.outcome = Answer::Outcome::kTimeout;
  } else {
    // Any other result keeps the outcome the Answer was built with and fills failure with the code
    // and the library's last result.
    answer.failure = FailureText(result, session.last_result());
  }
  return answer;
}

bool Client::Listen(uint32_t count, const std::function<void(const std::vector<std::string>&)>& show,
                    std::string& failure) {
  snmpmgr::CSnmpSession session;
  // Listening replaces the agent with an IP agent that has no address.
  agent_ = {snmpmgr::kAddressIp, {}, {}, {}, &wait_};
  if (session.Open(agent_) != snmpmgr::kSnmpOk || session.ListenForTraps(true) != 0) {
    failure = "cannot listen for traps on the trap port: SNMP library error " +
              std::to_string(SnmpGetLastError(0));
    return false;
  }
  // This is fixed room for received varbinds; received tells how many of them ReceiveTrap filled.
  std::vector<snmpmgr::CSnmpVarBind> room(kTrapRoom);
  // With a count of 0 this loop never ends, so true comes back only after count traps have been
  // shown.
  for (uint32_t shown = 0; count == 0 || shown < count;) {
    wait_.WaitForMessage(snmp::kNotice, std::chrono::duration_cast<std::chrono::milliseconds>(kListenWait).count());
    for (;;) {
      // Checked before each receive, so no trap beyond count is shown even when several wait at
      // once.
      if (count != 0 && shown >= count) break;
      size_t received = 0;
      std::string source, community;
      snmpmgr::ErrorPosition error;
      const int result = session.ReceiveTrap(room, received, source, community, error);
      // Result 1 means nothing is queued, so control goes back to waiting for the next notice.
      if (result == 1) break;  // nothing more waits
      if (result != snmpmgr::kSnmpOk) continue;  // not a trap, or unreadable: dropped
      Answer trap;
      ReadVarBinds(std::span(room).first(received), trap);
      // The community may hold any bytes, so it is made printable before it is shown.
      std::vector<std::string> lines{"TRAP from " + source + " community " + platform::PrintableText(community)};
      for (const std::string& line : trap.lines) lines.push_back("  " + line);
      show(lines);
      ++shown;
    }
  }
  return true;
}

}  // namespace snmpq
