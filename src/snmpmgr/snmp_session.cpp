/*
 * Carries out CSnmpSession's requests. Request resolves the agent, builds a varbind list and a PDU
 * with the next request id, and hands them to Exchange. Exchange sends, waits on the entry's
 * message wait for the library's notice, and has TakeAnswer drain waiting messages until one
 * matches the request id and agent. The reply's error status becomes a layer code; an error-free
 * reply's varbinds are copied over the caller's. Trap reception reads straight from the session
 * without the wait loop.
 */
#include "snmpmgr/snmp_session.h"

#include <chrono>
#include <random>

#include "res/string_ids.h"
#include "snmp/messages.h"
#include "snmpmgr/result_codes.h"

namespace snmpmgr {
namespace {

using Clock = std::chrono::steady_clock;

// These are the last argument of SnmpRegister, turning trap reception off or on.
constexpr smiUINT32 kListenOff = 0;
constexpr smiUINT32 kListenOn = 1;
// ReceiveTrap returns this when no message waits.
constexpr int kNothingReceived = 1;

}  // namespace

smiINT32 RandomFirstRequestId() {
  // Ids start at 1 or more, because a request id of 0 marks failure both from SnmpSendMsg and in a
  // received message. The cap leaves at least 0x40000000 ids before the signed counter would
  // overflow.
  constexpr smiINT32 kLastFirstId = 0x3FFFFFFF;  // leaves room to count up
  std::random_device random;
  return std::uniform_int_distribution<smiINT32>(1, kLastFirstId)(random);
}

int ErrorStatusCode(smiINT error_status) {
  // Statuses 1 (tooBig) to 5 (genErr) map in order onto 3156-3160. For example, status 2
  // (noSuchName) gives 3156 + 2 - 1 = 3157.
  if (error_status >= SNMP_ERROR_TOOBIG && error_status <= SNMP_ERROR_GENERR) return kTooBig + error_status - 1;
  return error_status;
}

ReceivedMessage ReceiveMessage(HSNMP_SESSION session) {
  ReceivedMessage got;
  snmp::Message message = snmp::Receive(session);
  got.request_id = message.request_id;
  // A request id of 0 means the receive brought no message.
  if (got.request_id == 0) {
    // Nothing waits; any other failure dropped one datagram that could not be read.
    got.kind = SnmpGetLastError(session) == SNMPAPI_NOOP ? ReceivedMessage::Kind::kNothing
                                                         : ReceivedMessage::Kind::kDropped;
    return got;
  }
  got.kind = ReceivedMessage::Kind::kMessage;
  // The source is kept as text so that TakeAnswer can compare it with the agent's text.
  got.source = snmp::EntityText(message.source.get());
  got.pdu = std::move(message.pdu);
  return got;
}

// The first varbind creates the list, and later ones are appended at index 0. Any failure returns
// an empty handle, and the partial list is freed with the old handle.
snmp::VblHandle MakeVarBindList(HSNMP_SESSION session, std::span<const CSnmpVarBind> varbinds) {
  snmp::VblHandle vbl;
  for (const CSnmpVarBind& vb : varbinds) {
    const smiVALUE value = vb.LibraryValue();
    if (!vbl) {
      vbl.reset(SnmpCreateVbl(session, &vb.name().oid(), &value));
      if (!vbl) return vbl;
    } else if (SnmpSetVb(vbl.get(), 0, &vb.name().oid(), &value) == 0) {
      return snmp::VblHandle();
    }
  }
  return vbl;
}

int CSnmpSession::Open(const AccessEntry& entry) {
  // Closing first frees an earlier context and session. Time-out and retries go back to their
  // defaults on each open.
  Close();
  entry_ = entry;
  timeout_ = kDefaultTimeout;
  retries_ = kDefaultRetries;
  // The wait both receives the library's notices and shows progress, so the session cannot work
  // without it.
  if (entry.status_window == nullptr) return kNoStatusWindow;
  session_ = snmp::OpenSession(entry.status_window);
  if (!session_) return kNoStatusWindow;
  // If translate mode is refused, the new session is closed again.
  if (SnmpSetTranslateMode(SNMPAPI_UNTRANSLATED_V1) == 0) {
    Close();
    return kNoStatusWindow;
  }
  // A fresh session starts on the Get community, which Get then uses as it is.
  SetCommunity(entry.get_community);
  return kSnmpOk;
}

void CSnmpSession::Close() {
  context_.reset();
  session_.reset();
}

void CSnmpSession::SetCommunity(const std::string& community) {
  // The old context is freed before the new one is made. If MakeContext fails, context_ stays
  // empty, and GetNext and Set check for that.
  context_.reset();
  context_ = snmp::MakeContext(session_.get(), community);
}

int CSnmpSession::Get(std::span<CSnmpVarBind> varbinds, ErrorPosition& error) {
  return Request(SNMP_PDU_GET, varbinds, error);
}

int CSnmpSession::GetNext(std::span<CSnmpVarBind> varbinds, ErrorPosition& error) {
  SetCommunity(entry_.get_community);
  if (!context_) return kNoContext;
  return Request(SNMP_PDU_GETNEXT, varbinds, error);
}

int CSnmpSession::Set(std::span<CSnmpVarBind> varbinds, ErrorPosition& error) {
  // After a Set the context holds the Set community, so a later Get uses it until the community is
  // changed again.
  SetCommunity(entry_.set_community);
  if (!context_) return kNoContext;
  return Request(SNMP_PDU_SET, varbinds, error);
}

int CSnmpSession::Request(smiINT type, std::span<CSnmpVarBind> varbinds, ErrorPosition& error) {
  // An empty span or a missing address returns before any library handle is made.
  if (varbinds.empty() || entry_.address.empty()) return kEmptyRequest;
  // The entity, list and PDU handles free themselves on every return path.
  const snmp::EntityHandle entity(SnmpStrToEntity(session_.get(), entry_.address.c_str()));
  if (!entity || SnmpSetTimeout(entity.get(), timeout_) == 0) return kEntityFailed;
  const snmp::VblHandle vbl = MakeVarBindList(session_.get(), varbinds);
  if (!vbl) return kVarBindListFailed;
  // The id counts up per request, not per attempt: Exchange resends the same PDU, so an answer to
  // any attempt still matches.
  const snmp::PduHandle pdu(SnmpCreatePdu(session_.get(), type, next_request_id_++, 0, 0, vbl.get()));
  if (!pdu) return kPduFailed;

  snmp::ReceivedPduHandle reply;
  if (const int result = Exchange(type, entity.get(), pdu.get(), reply); result != kSnmpOk) return result;
  smiINT reply_type = 0;
  HSNMP_VBL list = 0;
  // error.status and error.index come from the reply even when the request then fails, so callers
  // can see which varbind the agent refused.
  if (SnmpGetPduData(reply.get(), &reply_type, nullptr, &error.status, &error.index, &list) == 0) {
    return kPduDataFailed;
  }
  if (reply_type != SNMP_PDU_RESPONSE) return kNotAResponse;
  if (error.status != SNMP_ERROR_NOERROR) return ErrorStatusCode(error.status);
  // Only an error-free response overwrites the caller's varbinds.
  return CopyReplyVarBinds(list, varbinds);
}

int CSnmpSession::Exchange(smiINT type, HSNMP_ENTITY agent, HSNMP_PDU pdu, snmp::ReceivedPduHandle& reply) {
  // Only IP agents are matched by source. For other address kinds agent_text is empty, and
  // TakeAnswer accepts any sender with the right id.
  const std::string agent_text = entry_.address_kind == kAddressIp ? snmp::EntityText(agent) : std::string();
  const uint32_t text_id = type == SNMP_PDU_SET ? res::kIdsUpdatingServerInformation : res::kIdsReadingServerInformation;
  platform::MessageWait& wait = *entry_.status_window;
  // A retries_ of 2 gives three sends, attempts 0, 1 and 2.
  for (uint32_t attempt = 0; attempt <= retries_; ++attempt) {
    const smiINT32 request_id = SnmpSendMsg(session_.get(), 0, agent, context_.get(), pdu);
    if (request_id == 0) {
      // The library's error is kept for last_result() before the send failure is returned.
      last_result_ = SnmpGetLastError(session_.get());
      return kSendFailed;
    }
    wait.SetText(text_id, true);
    // Each attempt gets a full time-out; the default of 200 hundredths becomes 200 * 10 = 2000 ms.
    const auto deadline = Clock::now() + std::chrono::milliseconds(uint64_t{timeout_} * kMsPerTimeoutUnit);
    for (;;) {
      // The time left is recomputed after every notice, so notices that bring no answer do not
      // stretch the wait past the deadline.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) break;
      const int outcome = wait.WaitForMessage(snmp::kNotice, static_cast<uint32_t>(left));
      if (outcome == platform::MessageWait::kWaitCancelled) return kCancelled;
      if (outcome == platform::MessageWait::kWaitTimedOut) break;
      // A notice without the matching answer goes back to waiting for the rest of this attempt's
      // time.
      reply = TakeAnswer(request_id, agent_text);
      if (reply) return kSnmpOk;
    }
  }
  return kNoReply;
}

snmp::ReceivedPduHandle CSnmpSession::TakeAnswer(smiINT32 request_id, const std::string& agent_text) {
  // Dropped datagrams count towards the limit too, so a flood of unreadable datagrams still ends
  // the loop.
  for (int i = 0; i < kMaxReceivesPerNotice; ++i) {
    ReceivedMessage got = ReceiveMessage(session_.get());
    if (got.kind == ReceivedMessage::Kind::kNothing) break;
    if (got.kind == ReceivedMessage::Kind::kDropped) continue;
    // Messages with another id or source are discarded: their PDU handle goes out of scope at the
    // end of the loop body.
    if (got.request_id == request_id && (agent_text.empty() || got.source == agent_text)) return std::move(got.pdu);
  }
  return snmp::ReceivedPduHandle();
}

int CopyReplyVarBinds(HSNMP_VBL vbl, std::span<CSnmpVarBind> varbinds) {
  // The reply must carry exactly as many varbinds as were sent. Library indexes start at 1, hence
  // i + 1.
  if (SnmpCountVbl(vbl) != varbinds.size()) return kVarBindCountDiffers;
  for (size_t i = 0; i < varbinds.size(); ++i) {
    const std::optional<snmp::VarBindCopy> copy = snmp::CopyVarBind(vbl, static_cast<smiUINT32>(i + 1));
    if (!copy) return kVarBindUnreadable;
    varbinds[i].name().Assign(copy->name());
    varbinds[i].TakeLibraryValue(copy->value());
  }
  return kSnmpOk;
}

int CSnmpSession::ListenForTraps(bool on) {
  // SnmpRegister returns nonzero on success, which is turned into 0 here.
  return SnmpRegister(session_.get(), 0, 0, 0, nullptr, on ? kListenOn : kListenOff) != 0 ? 0 : 1;
}

int CSnmpSession::ReceiveTrap(std::span<CSnmpVarBind> varbinds, size_t& count, std::string& source,
                              std::string& community, ErrorPosition& error) {
  const snmp::Message trap = snmp::Receive(session_.get());
  if (trap.request_id == 0) return kNothingReceived;
  source = snmp::EntityText(trap.source.get());
  if (std::optional<std::string> text = snmp::ContextText(trap.context.get())) {
    community = std::move(*text);
  } else {
    // The community becomes a single space when the trap's context cannot be read as text.
    community.assign(1, ' ');  // not `= " "`: GCC 12 at -O3 reports a false -Wrestrict there
  }
  smiINT type = 0;
  HSNMP_VBL list = 0;
  if (SnmpGetPduData(trap.pdu.get(), &type, nullptr, &error.status, &error.index, &list) == 0) return kPduDataFailed;
  if (type != SNMP_PDU_TRAP) return kNotAResponse;
  if (error.status != SNMP_ERROR_NOERROR) return ErrorStatusCode(error.status);
  // A trap with more varbinds than the span returns kTrapTooLong and leaves count as it was.
  if (SnmpCountVbl(list) > varbinds.size()) return kTrapTooLong;
  count = SnmpCountVbl(list);
  // Only the first count varbinds are overwritten; the rest of the span keeps its old contents.
  return CopyReplyVarBinds(list, varbinds.first(count));
}

}  // namespace snmpmgr
