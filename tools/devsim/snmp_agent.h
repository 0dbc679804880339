#pragma once
// The SNMPv1 agent of every simulated device, on the project's SNMP library:
// decodes a request, checks the community (a wrong one gets no answer, as
// SNMPv1 agents do), answers Get, GetNext and Set from the device's MIB.

#include <chrono>
#include <deque>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "snmp/handles.h"
#include "snmp/winsnmp.h"
#include "snmp_mib.h"

namespace devsim {

class SnmpAgent {
 public:
  // reset runs after the answer to a Set of the reset command went out.
  SnmpAgent(const std::string& oidRoot, std::function<void(SimDevice&, std::optional<uint32_t> newAddress)> reset);
  SnmpAgent(const SnmpAgent&) = delete;
  SnmpAgent& operator=(const SnmpAgent&) = delete;

  // The encoded response, or nothing when the request gets no answer.
  std::optional<std::vector<uint8_t>> Handle(SimDevice& device, std::chrono::milliseconds uptime,
                                             std::span<const uint8_t> message);
  // The device's last requests, one line each: "get|getnext|set OID OID ...".
  std::string RequestLog(const std::string& deviceName) const;

 private:
  struct Binding {
    Oid name;
    MibValue value;
  };
  struct Answer {
    int errorStatus = 0;
    int errorIndex = 0;
    std::vector<Binding> bindings;
  };
  struct Request {
    snmp::ContextHandle community;
    int type = 0;
    smiINT32 id = 0;
    std::vector<Binding> bindings;
  };
  // The decoded request, its PDU already freed; nothing when it does not decode.
  std::optional<Request> Decode(std::span<const uint8_t> message);
  Answer Serve(int type, std::vector<Binding> request, std::map<Oid, MibVariable>& mib);
  std::optional<std::vector<uint8_t>> Encode(HSNMP_CONTEXT context, smiINT32 requestId, const Answer& answer);

  snmp::Library library_;  // first: the session below needs it started
  snmp::SessionHandle session_;
  snmp::EntityHandle entity_;  // needed by the encoder; answers go out on the device's socket
  Oid root_;
  std::function<void(SimDevice&, std::optional<uint32_t>)> reset_;
  void Log(const std::string& deviceName, int type, const std::vector<Binding>& request);

  std::map<std::string, MibState> states_;  // by device name
  std::map<std::string, std::deque<std::string>> logs_;  // by device name
};

}  // namespace devsim
