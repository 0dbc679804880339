#pragma once
// corvane-snmp's conversation with an agent, over the manager layer's
// session: a request with time-out and retries whose answer must carry the
// request's id and come from the agent, and trap listening.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/message_wait.h"
#include "snmp/handles.h"
#include "snmp/winsnmp.h"
#include "snmpmgr/access_list.h"
#include "snmpmgr/snmp_session.h"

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
  Client() = default;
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
  snmp::Library library_;
  platform::QueueWait wait_;
  snmpmgr::AccessEntry agent_;
};

}  // namespace snmpq
