#pragma once
// CSnmpSession: one request context over the library for one operation. Open
// it on an access entry, send one or more requests, close it (the destructor
// closes too). A request is sent, awaited in the entry's wait with the
// session's time-out, sent again with the same request id after a time-out
// (retries), and answered only by a GetResponse that carries that request id
// and comes from the address the request went to: a late answer to an
// earlier request, or a datagram from elsewhere, is dropped and the wait goes on.

#include <cstdint>
#include <span>
#include <string>

#include "snmp/handles.h"
#include "snmp/winsnmp.h"
#include "snmpmgr/access_list.h"
#include "snmpmgr/snmp_varbind.h"

namespace snmpmgr {

struct ErrorPosition {
  int status = 0;  // the agent's error status
  int index = 0;   // the agent's error index
};

// Time-outs (GetTimeout, SetTimeout) count hundredths of a second.
inline constexpr uint32_t kMsPerTimeoutUnit = 10;

// A first request id at random, so that another host cannot guess the ids of
// a session's requests; ids then count up from it.
smiINT32 RandomFirstRequestId();

class CSnmpSession {
 public:
  static constexpr uint32_t kDefaultTimeout = 200;  // hundredths of a second
  static constexpr uint32_t kDefaultRetries = 2;

  CSnmpSession() = default;
  CSnmpSession(const CSnmpSession&) = delete;
  CSnmpSession& operator=(const CSnmpSession&) = delete;

  // 0, or kNoStatusWindow when the entry has no wait or the library refuses.
  int Open(const AccessEntry& entry);
  void Close();
  void SetTimeout(uint32_t hundredths) { timeout_ = hundredths; }
  void SetRetries(uint32_t count) { retries_ = count; }
  // Replaces the current context by one for `community` (0 on failure).
  void SetCommunity(const std::string& community);

  // The requests: the varbinds' names and values go out; an answer without
  // error overwrites their names and values in order. A Get uses the current
  // context; GetNext first takes the Get community, Set the Set community.
  int Get(std::span<CSnmpVarBind> varbinds, ErrorPosition& error);
  int GetNext(std::span<CSnmpVarBind> varbinds, ErrorPosition& error);
  int Set(std::span<CSnmpVarBind> varbinds, ErrorPosition& error);

  // Trap reception: 0 on success, 1 on failure.
  int ListenForTraps(bool on);
  // 1 when nothing was received, else a result code; `count` in: room, out:
  // varbinds received.
  int ReceiveTrap(std::span<CSnmpVarBind> varbinds, size_t& count, std::string& source, std::string& community,
                  ErrorPosition& error);

  const AccessEntry& entry() const { return entry_; }
  uint32_t timeout() const { return timeout_; }
  uint32_t retries() const { return retries_; }
  SNMPAPI_STATUS last_result() const { return last_result_; }

 private:
  int Request(smiINT type, std::span<CSnmpVarBind> varbinds, ErrorPosition& error);
  // Sends the PDU and waits; the matching answer's PDU through `reply`.
  int Exchange(smiINT type, HSNMP_ENTITY agent, HSNMP_PDU pdu, snmp::ReceivedPduHandle& reply);
  // Receives what waits; the answer to `request_id` from `agent_text` if among it.
  snmp::ReceivedPduHandle TakeAnswer(smiINT32 request_id, const std::string& agent_text);

  AccessEntry entry_;
  snmp::SessionHandle session_;
  snmp::ContextHandle context_;  // after the session: it goes first
  uint32_t timeout_ = kDefaultTimeout;
  uint32_t retries_ = kDefaultRetries;
  SNMPAPI_STATUS last_result_ = SNMPAPI_SUCCESS;
  smiINT32 next_request_id_ = RandomFirstRequestId();
};

// What one notice may bring at most: datagrams that are no answer are dropped
// one by one, and a flood must not keep the wait from ending (what is left
// raises the next notice).
inline constexpr int kMaxReceivesPerNotice = 64;

// The layer's code of an agent's error status: 3156-3160 for 1-5, others as they are.
int ErrorStatusCode(smiINT error_status);

// One message taken from a session, its envelope already freed.
struct ReceivedMessage {
  enum class Kind { kNothing, kDropped, kMessage } kind = Kind::kNothing;
  smiINT32 request_id = 0;
  std::string source;        // the sender's address text
  snmp::ReceivedPduHandle pdu;
};
// kNothing when nothing waits, kDropped for a datagram that could not be read.
ReceivedMessage ReceiveMessage(HSNMP_SESSION session);

// A list with the varbinds' names and values; empty on failure.
snmp::VblHandle MakeVarBindList(HSNMP_SESSION session, std::span<const CSnmpVarBind> varbinds);

// Copies a received list into the caller's varbinds: kVarBindCountDiffers
// when the counts differ, kVarBindUnreadable when a varbind cannot be read.
int CopyReplyVarBinds(HSNMP_VBL vbl, std::span<CSnmpVarBind> varbinds);

}  // namespace snmpmgr
