#include "snmpmgr/snmp_session.h"

#include <chrono>
#include <random>

#include "res/string_ids.h"
#include "snmp/release.h"
#include "snmpmgr/result_codes.h"

namespace snmpmgr {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kAddressTextMax = 64;
constexpr smiUINT32 kListenOff = 0;
constexpr smiUINT32 kListenOn = 1;
constexpr int kNothingReceived = 1;

std::string EntityText(HSNMP_ENTITY entity) {
  char text[kAddressTextMax] = {};
  return SnmpEntityToStr(entity, sizeof text, text) != 0 ? text : "";
}

// Frees what SnmpRecvMsg handed over but the PDU.
void FreeEnvelope(HSNMP_ENTITY source, HSNMP_ENTITY destination, HSNMP_CONTEXT context) {
  snmp::FreeReceived(source, destination, context, 0);
}

// The request's own objects, freed on every path.
struct RequestObjects {
  HSNMP_ENTITY entity = 0;
  HSNMP_VBL vbl = 0;
  HSNMP_PDU pdu = 0;
  ~RequestObjects() {
    if (pdu != 0) SnmpFreePdu(pdu);
    if (vbl != 0) SnmpFreeVbl(vbl);
    if (entity != 0) SnmpFreeEntity(entity);
  }
};

}  // namespace

smiINT32 RandomFirstRequestId() {
  constexpr smiINT32 kLastFirstId = 0x3FFFFFFF;  // leaves room to count up
  std::random_device random;
  return std::uniform_int_distribution<smiINT32>(1, kLastFirstId)(random);
}

int ErrorStatusCode(smiINT error_status) {
  if (error_status >= SNMP_ERROR_TOOBIG && error_status <= SNMP_ERROR_GENERR) return kTooBig + error_status - 1;
  return error_status;
}

ReceivedMessage ReceiveMessage(HSNMP_SESSION session) {
  ReceivedMessage got;
  HSNMP_ENTITY source = 0, destination = 0;
  HSNMP_CONTEXT context = 0;
  got.request_id = SnmpRecvMsg(session, &source, &destination, &context, &got.pdu);
  if (got.request_id == 0) {
    // Nothing waits; any other failure dropped one datagram that could not be read.
    got.kind = SnmpGetLastError(session) == SNMPAPI_NOOP ? ReceivedMessage::Kind::kNothing
                                                         : ReceivedMessage::Kind::kDropped;
    got.pdu = 0;
    return got;
  }
  got.kind = ReceivedMessage::Kind::kMessage;
  got.source = EntityText(source);
  FreeEnvelope(source, destination, context);
  return got;
}

HSNMP_VBL MakeVarBindList(HSNMP_SESSION session, std::span<const CSnmpVarBind> varbinds) {
  HSNMP_VBL vbl = 0;
  for (const CSnmpVarBind& vb : varbinds) {
    const smiVALUE value = vb.LibraryValue();
    if (vbl == 0) {
      vbl = SnmpCreateVbl(session, &vb.name().oid(), &value);
      if (vbl == 0) return 0;
    } else if (SnmpSetVb(vbl, 0, &vb.name().oid(), &value) == 0) {
      SnmpFreeVbl(vbl);
      return 0;
    }
  }
  return vbl;
}

int CSnmpSession::Open(const AccessEntry& entry) {
  Close();
  entry_ = entry;
  timeout_ = kDefaultTimeout;
  retries_ = kDefaultRetries;
  if (entry.status_window == nullptr) return kNoStatusWindow;
  session_ = SnmpOpen(entry.status_window, kSnmpNotice);
  if (session_ == 0) return kNoStatusWindow;
  if (SnmpSetTranslateMode(SNMPAPI_UNTRANSLATED_V1) == 0) {
    Close();
    return kNoStatusWindow;
  }
  SetCommunity(entry.get_community);
  return kSnmpOk;
}

void CSnmpSession::Close() {
  if (context_ != 0) SnmpFreeContext(context_);
  context_ = 0;
  if (session_ != 0) SnmpClose(session_);
  session_ = 0;
}

void CSnmpSession::SetCommunity(const std::string& community) {
  if (context_ != 0) SnmpFreeContext(context_);
  smiOCTETS text{static_cast<smiUINT32>(community.size()),
                 reinterpret_cast<smiBYTE*>(const_cast<char*>(community.data()))};
  context_ = SnmpStrToContext(session_, &text);
}

int CSnmpSession::Get(std::span<CSnmpVarBind> varbinds, ErrorPosition& error) {
  return Request(SNMP_PDU_GET, varbinds, error);
}

int CSnmpSession::GetNext(std::span<CSnmpVarBind> varbinds, ErrorPosition& error) {
  SetCommunity(entry_.get_community);
  if (context_ == 0) return kNoContext;
  return Request(SNMP_PDU_GETNEXT, varbinds, error);
}

int CSnmpSession::Set(std::span<CSnmpVarBind> varbinds, ErrorPosition& error) {
  SetCommunity(entry_.set_community);
  if (context_ == 0) return kNoContext;
  return Request(SNMP_PDU_SET, varbinds, error);
}

int CSnmpSession::Request(smiINT type, std::span<CSnmpVarBind> varbinds, ErrorPosition& error) {
  if (varbinds.empty() || entry_.address.empty()) return kEmptyRequest;
  RequestObjects objects;
  objects.entity = SnmpStrToEntity(session_, entry_.address.c_str());
  if (objects.entity == 0 || SnmpSetTimeout(objects.entity, timeout_) == 0) return kEntityFailed;
  objects.vbl = MakeVarBindList(session_, varbinds);
  if (objects.vbl == 0) return kVarBindListFailed;
  objects.pdu = SnmpCreatePdu(session_, type, next_request_id_++, 0, 0, objects.vbl);
  if (objects.pdu == 0) return kPduFailed;

  HSNMP_PDU reply = 0;
  if (const int result = Exchange(type, objects.entity, objects.pdu, reply); result != kSnmpOk) return result;
  smiINT reply_type = 0;
  HSNMP_VBL list = 0;
  if (SnmpGetPduData(reply, &reply_type, nullptr, &error.status, &error.index, &list) == 0) {
    SnmpFreePdu(reply);
    return kPduDataFailed;
  }
  SnmpFreePdu(reply);
  int result = kSnmpOk;
  if (reply_type != SNMP_PDU_RESPONSE) {
    result = kNotAResponse;
  } else if (error.status != SNMP_ERROR_NOERROR) {
    result = ErrorStatusCode(error.status);
  } else {
    result = CopyReplyVarBinds(list, varbinds);
  }
  if (list != 0) SnmpFreeVbl(list);
  return result;
}

int CSnmpSession::Exchange(smiINT type, HSNMP_ENTITY agent, HSNMP_PDU pdu, HSNMP_PDU& reply) {
  const std::string agent_text = entry_.address_kind == kAddressIp ? EntityText(agent) : std::string();
  const uint32_t text_id = type == SNMP_PDU_SET ? res::kIdsUpdatingServerInformation : res::kIdsReadingServerInformation;
  platform::MessageWait& wait = *entry_.status_window;
  for (uint32_t attempt = 0; attempt <= retries_; ++attempt) {
    const smiINT32 request_id = SnmpSendMsg(session_, 0, agent, context_, pdu);
    if (request_id == 0) {
      last_result_ = SnmpGetLastError(session_);
      return kSendFailed;
    }
    wait.SetText(text_id, true);
    const auto deadline = Clock::now() + std::chrono::milliseconds(uint64_t{timeout_} * kMsPerTimeoutUnit);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) break;
      const int outcome = wait.WaitForMessage(kSnmpNotice, static_cast<uint32_t>(left));
      if (outcome == platform::MessageWait::kWaitCancelled) return kCancelled;
      if (outcome == platform::MessageWait::kWaitTimedOut) break;
      reply = TakeAnswer(request_id, agent_text);
      if (reply != 0) return kSnmpOk;
    }
  }
  return kNoReply;
}

HSNMP_PDU CSnmpSession::TakeAnswer(smiINT32 request_id, const std::string& agent_text) {
  for (int i = 0; i < kMaxReceivesPerNotice; ++i) {
    ReceivedMessage got = ReceiveMessage(session_);
    if (got.kind == ReceivedMessage::Kind::kNothing) break;
    if (got.kind == ReceivedMessage::Kind::kDropped) continue;
    if (got.request_id == request_id && (agent_text.empty() || got.source == agent_text)) return got.pdu;
    snmp::FreeReceived(0, 0, 0, got.pdu);
  }
  return 0;
}

int CopyReplyVarBinds(HSNMP_VBL vbl, std::span<CSnmpVarBind> varbinds) {
  if (SnmpCountVbl(vbl) != varbinds.size()) return kVarBindCountDiffers;
  for (size_t i = 0; i < varbinds.size(); ++i) {
    smiOID name{};
    smiVALUE value;
    if (SnmpGetVb(vbl, static_cast<smiUINT32>(i + 1), &name, &value) == 0) return kVarBindUnreadable;
    varbinds[i].name().Assign(name);
    varbinds[i].TakeLibraryValue(value);
    SnmpFreeDescriptor(SNMP_SYNTAX_OID, &name);
    snmp::FreeValueDescriptor(value);
  }
  return kSnmpOk;
}

int CSnmpSession::ListenForTraps(bool on) {
  return SnmpRegister(session_, 0, 0, 0, nullptr, on ? kListenOn : kListenOff) != 0 ? 0 : 1;
}

int CSnmpSession::ReceiveTrap(std::span<CSnmpVarBind> varbinds, size_t& count, std::string& source,
                              std::string& community, ErrorPosition& error) {
  HSNMP_ENTITY from = 0, to = 0;
  HSNMP_CONTEXT context = 0;
  HSNMP_PDU pdu = 0;
  if (SnmpRecvMsg(session_, &from, &to, &context, &pdu) == 0) return kNothingReceived;
  source = EntityText(from);
  smiOCTETS text{};
  if (SnmpContextToStr(context, &text) != 0) {
    community.assign(text.ptr, text.ptr + text.len);
    SnmpFreeDescriptor(SNMP_SYNTAX_OCTETS, &text);
  } else {
    community.assign(1, ' ');  // not `= " "`: GCC 12 at -O3 reports a false -Wrestrict there
  }
  FreeEnvelope(from, to, context);
  smiINT type = 0;
  HSNMP_VBL list = 0;
  const bool read = SnmpGetPduData(pdu, &type, nullptr, &error.status, &error.index, &list) != 0;
  SnmpFreePdu(pdu);
  int result = kSnmpOk;
  if (!read) {
    result = kPduDataFailed;
  } else if (type != SNMP_PDU_TRAP) {
    result = kNotAResponse;
  } else if (error.status != SNMP_ERROR_NOERROR) {
    result = ErrorStatusCode(error.status);
  } else if (SnmpCountVbl(list) > varbinds.size()) {
    result = kTrapTooLong;
  } else {
    count = SnmpCountVbl(list);
    result = CopyReplyVarBinds(list, varbinds.first(count));
  }
  if (list != 0) SnmpFreeVbl(list);
  return result;
}

}  // namespace snmpmgr
