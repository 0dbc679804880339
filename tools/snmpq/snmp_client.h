#pragma once
// One manager conversation over the library: a request, waiting for its
// answer with time-out and retries, and trap listening.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/message_target.h"
#include "snmp/winsnmp.h"

namespace snmpq {

struct RequestVarBind {
  std::vector<smiUINT32> name;
  smiVALUE value;  // NULL for get and getnext
};

struct Answer {
  enum class Outcome { kAnswered, kTimeout, kFailed } outcome = Outcome::kFailed;
  std::string failure;  // for kFailed
  smiINT error_status = 0;
  smiINT error_index = 0;
  std::vector<std::string> lines;  // one per varbind, "OID = TYPE: VALUE"
  std::vector<std::string> names;  // the varbinds' OIDs, for the failed object
};

class Client {
 public:
  Client();
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // The agent's entity from a host text (address, name, COMn or IPX text);
  // false when it is unknown.
  bool SetAgent(const std::string& host);
  Answer Request(smiINT pdu_type, const std::string& community, const std::vector<RequestVarBind>& varbinds,
                 uint32_t timeout_ms, uint32_t retries);
  // Listens on the trap port and calls `show` with the lines of each trap
  // until `count` traps arrived (0: forever). False when listening fails.
  bool Listen(uint32_t count, const std::function<void(const std::vector<std::string>&)>& show, std::string& failure);

 private:
  std::string LastErrorText() const;
  // Whether a received message comes from the agent the request went to.
  bool FromAgent(HSNMP_ENTITY source) const;

  platform::QueueTarget notices_;
  HSNMP_SESSION session_ = 0;
  HSNMP_ENTITY agent_ = 0;
  std::string agent_text_;
  bool agent_is_serial_ = false;
  smiINT32 next_request_id_ = 0;
};

}  // namespace snmpq
