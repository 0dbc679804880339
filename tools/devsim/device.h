#pragma once
// What one simulated device server is: the values its discovery reply, its
// SNMP agent and its serial ports show. Runtime state (sockets, power,
// connections) lives in the simulator, not here.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace devsim {

// The discovery reply must stay within the 548 bytes a client reads; ten port
// records fit in both layouts. Real devices have at most six ports; more are
// for testing the program's bounds.
inline constexpr std::size_t kMaxPorts = 10;

// Reply layout bytes: 1 or 2 select layout A, 3 layout B; anything else is a
// bad format, which the simulator can send on purpose.
inline constexpr uint8_t kLayoutA1 = 1;
inline constexpr uint8_t kLayoutA2 = 2;
inline constexpr uint8_t kLayoutB = 3;

// Port record state byte: 2 is off-line, anything else on-line.
inline constexpr uint8_t kPortOnline = 1;
inline constexpr uint8_t kPortOffline = 2;
// Condition byte 1 means "no condition".
inline constexpr uint8_t kConditionNone = 1;

struct SimPort {
  uint8_t state = kPortOnline;
  uint8_t condition = kConditionNone;
  std::string name;
  std::string printerId;   // first per-port SNMP text
  std::string secondText;  // second per-port SNMP text
};

using HardwareAddress = std::array<uint8_t, 6>;

// How a device's SNMP agent misbehaves on purpose, for the manager's tests.
struct SnmpFaults {
  bool silent = false;        // answers nothing
  uint32_t delayMs = 0;       // answers this late
  uint32_t tooBigAbove = 0;   // answers tooBig to a request of more variables (0: never)
  bool tooBigRealIndex = false;  // error index tooBigAbove + 1 instead of RFC 1157's 0
  uint32_t errorStatus = 0;   // answers every request with this error status, index 1 (0: never)
};

struct SimDevice {
  std::string name;  // used by control commands and pseudo-terminal paths
  HardwareAddress hwAddress{};
  uint8_t layout = kLayoutA2;
  std::string productNumber;
  std::string productType;
  std::string dateCode;
  std::string vendorTag;
  std::string serialNumber;  // layout B only
  uint32_t address = 0;      // IPv4, host byte order
  uint32_t mask = 0;
  uint32_t gateway = 0;
  std::string systemName;
  std::string readCommunity;
  std::string writeCommunity;
  std::string status;
  std::vector<SimPort> ports;
  std::string firmware;
  std::string location;
  std::string contact;
  SnmpFaults snmpFaults;
};

// The last three bytes of the hardware address as a 24-bit number: the
// device's serial number in the discovery and assignment requests.
uint32_t HardwareTail(const HardwareAddress& hw);

std::string FormatAddress(uint32_t address);
// Dotted IPv4 text to a host-order number; false when the text is not one.
bool ParseAddress(const std::string& text, uint32_t& address);
std::string FormatHardwareAddress(const HardwareAddress& hw);
bool ParseHardwareAddress(const std::string& text, HardwareAddress& hw);

}  // namespace devsim
