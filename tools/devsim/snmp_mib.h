#pragma once
// The SNMP variables of one simulated device: the MIB-II system group and the
// vendor variables a client reads and writes under the vendor subtree. Built
// from the device on each request, so that they always show its current state.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "device.h"
#include "snmp/winsnmp.h"  // syntax and error-status numbers

namespace devsim {

using Oid = std::vector<uint32_t>;

std::optional<Oid> ParseOid(const std::string& dotted);

struct MibValue {
  uint32_t syntax = 0;  // the BER tag: 0x02 INTEGER, 0x04 OCTET STRING, 0x06 OID, 0x40 IpAddress, 0x43 TimeTicks
  int32_t integer = 0;  // INTEGER, and TimeTicks as unsigned bits
  std::string octets;   // OCTET STRING, and IpAddress as 4 bytes
  Oid oid;
};

struct MibVariable {
  MibValue value;
  // Stores a new value; returns an error status. None: read-only.
  std::function<int(const MibValue&)> set;
};

// Values a device keeps for the variables that are not part of its
// description: command words, the address mode, an address to take at reset.
struct MibState {
  std::map<Oid, int32_t> integers;
  std::optional<uint32_t> pendingAddress;
  bool resetRequested = false;
};

// The reset command: setting root.2.2.0 to this value restarts the device.
inline constexpr int32_t kResetCommand = 2;

std::map<Oid, MibVariable> BuildMib(const Oid& root, SimDevice& device, MibState& state,
                                    std::chrono::milliseconds uptime);

}  // namespace devsim
