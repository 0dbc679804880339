#include "snmp_client.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <chrono>
#include <random>

#include "platform/printable_text.h"
#include "snmp/release.h"
#include "value_text.h"

namespace snmpq {
namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kNotice = 0x0A01;  // the library's notification message
constexpr smiUINT32 kListenOn = 1;
constexpr size_t kAddressText = 64;
constexpr char kSerialPrefix[] = "COM";
// Request ids start at a random number, so that another host cannot guess them.
constexpr smiINT32 kLastFirstRequestId = 0x3FFFFFFF;

smiINT32 RandomFirstRequestId() {
  std::random_device random;
  return std::uniform_int_distribution<smiINT32>(1, kLastFirstRequestId)(random);
}

std::string EntityText(HSNMP_ENTITY entity) {
  char text[kAddressText] = {};
  SnmpEntityToStr(entity, sizeof text, text);
  return text;
}

// Lines of a received PDU's varbinds; frees what it copies.
void ReadVarBinds(HSNMP_PDU pdu, Answer& answer) {
  HSNMP_VBL vbl = 0;
  SnmpGetPduData(pdu, nullptr, nullptr, &answer.error_status, &answer.error_index, &vbl);
  const smiUINT32 count = SnmpCountVbl(vbl);
  for (smiUINT32 i = 1; i <= count; ++i) {
    smiOID name{};
    smiVALUE value{};
    if (SnmpGetVb(vbl, i, &name, &value) == 0) continue;
    answer.lines.push_back(VarBindText(name, value));
    answer.names.push_back(OidText(name));
    SnmpFreeDescriptor(SNMP_SYNTAX_OID, &name);
    snmp::FreeValueDescriptor(value);
  }
}

}  // namespace

Client::Client() {
  SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr);
  SnmpSetTranslateMode(SNMPAPI_UNTRANSLATED_V1);
  session_ = SnmpOpen(&notices_, kNotice);
  next_request_id_ = RandomFirstRequestId();
}

Client::~Client() {
  SnmpClose(session_);
  SnmpCleanup();
}

std::string Client::LastErrorText() const {
  return "SNMP library error " + std::to_string(SnmpGetLastError(session_));
}

bool Client::FromAgent(HSNMP_ENTITY source) const {
  // A serial link has one peer, and its replies carry no address.
  return agent_is_serial_ || EntityText(source) == agent_text_;
}

bool Client::SetAgent(const std::string& host) {
  agent_ = SnmpStrToEntity(session_, host.c_str());
  if (agent_ != 0) {
    agent_text_ = EntityText(agent_);
    agent_is_serial_ = agent_text_.starts_with(kSerialPrefix);
    return true;
  }
  // A host name without dots would be taken for an IPX address: resolve it here.
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
  char text[INET_ADDRSTRLEN];
  inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
  freeaddrinfo(found);
  agent_ = SnmpStrToEntity(session_, text);
  agent_text_ = text;
  return agent_ != 0;
}

Answer Client::Request(smiINT pdu_type, const std::string& community, const std::vector<RequestVarBind>& varbinds,
                       uint32_t timeout_ms, uint32_t retries) {
  Answer answer;
  smiOCTETS octets{static_cast<smiUINT32>(community.size()),
                   reinterpret_cast<smiBYTE*>(const_cast<char*>(community.data()))};
  const HSNMP_CONTEXT context = SnmpStrToContext(session_, &octets);
  const HSNMP_VBL vbl = SnmpCreateVbl(session_, nullptr, nullptr);
  for (const RequestVarBind& vb : varbinds) {
    smiOID name{static_cast<smiUINT32>(vb.name.size()), const_cast<smiUINT32*>(vb.name.data())};
    SnmpSetVb(vbl, 0, &name, &vb.value);
  }
  const HSNMP_PDU pdu = SnmpCreatePdu(session_, pdu_type, next_request_id_++, 0, 0, vbl);
  if (context == 0 || vbl == 0 || pdu == 0) {
    answer.failure = LastErrorText();
    return answer;
  }
  smiINT32 request_id = 0;
  SnmpGetPduData(pdu, nullptr, &request_id, nullptr, nullptr, nullptr);
  // The library never retransmits: each try is a send and a wait of its own.
  for (uint32_t attempt = 0; attempt <= retries && answer.outcome == Answer::Outcome::kFailed; ++attempt) {
    if (SnmpSendMsg(session_, 0, agent_, context, pdu) == 0) {
      answer.failure = "cannot send: " + LastErrorText();
      break;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    answer.outcome = Answer::Outcome::kTimeout;
    while (answer.outcome == Answer::Outcome::kTimeout) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0 || !notices_.Take(left).has_value()) break;
      HSNMP_ENTITY source = 0, destination = 0;
      HSNMP_CONTEXT got_context = 0;
      HSNMP_PDU got = 0;
      // Read everything that waits; keep the first reply that matches the
      // request and comes from its agent (a duplicate is read and dropped).
      while (SnmpRecvMsg(session_, &source, &destination, &got_context, &got) != 0) {
        smiINT32 got_id = 0;
        smiINT got_type = 0;
        SnmpGetPduData(got, &got_type, &got_id, nullptr, nullptr, nullptr);
        if (answer.outcome != Answer::Outcome::kAnswered && got_type == SNMP_PDU_RESPONSE && got_id == request_id &&
            FromAgent(source)) {
          ReadVarBinds(got, answer);
          answer.outcome = Answer::Outcome::kAnswered;
        }
        snmp::FreeReceived(source, destination, got_context, got);
      }
    }
    if (answer.outcome == Answer::Outcome::kTimeout && attempt < retries) answer.outcome = Answer::Outcome::kFailed;
  }
  return answer;
}

bool Client::Listen(uint32_t count, const std::function<void(const std::vector<std::string>&)>& show,
                    std::string& failure) {
  if (SnmpRegister(session_, 0, 0, 0, nullptr, kListenOn) == 0) {
    failure = "cannot listen for traps on the trap port: " + LastErrorText();
    return false;
  }
  for (uint32_t shown = 0; count == 0 || shown < count;) {
    if (!notices_.Take(std::chrono::hours(24)).has_value()) continue;
    HSNMP_ENTITY source = 0, destination = 0;
    HSNMP_CONTEXT context = 0;
    HSNMP_PDU pdu = 0;
    while ((count == 0 || shown < count) && SnmpRecvMsg(session_, &source, &destination, &context, &pdu) != 0) {
      smiOCTETS community{};
      SnmpContextToStr(context, &community);
      Answer trap;
      ReadVarBinds(pdu, trap);
      const std::string_view community_text(reinterpret_cast<const char*>(community.ptr), community.len);
      std::vector<std::string> lines{"TRAP from " + EntityText(source) + " community " +
                                     platform::PrintableText(community_text)};
      SnmpFreeDescriptor(SNMP_SYNTAX_OCTETS, &community);
      for (const std::string& line : trap.lines) lines.push_back("  " + line);
      show(lines);
      ++shown;
      snmp::FreeReceived(source, destination, context, pdu);
    }
  }
  return true;
}

}  // namespace snmpq
