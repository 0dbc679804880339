#pragma once
// The stored definitions of the ports that come back at every start: one key
// Ports\COM<n> below the application key per port.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/profile.h"

namespace ports {

// A port's definition as the table keeps and stores it.
struct VirtualPortDef {
  std::string name;  // COM<n>
  std::string hardware_address;
  std::string ip_address;
  std::string tcp_port;
  int32_t device_port = 0;
  uint32_t flags = 0;
};

inline constexpr uint32_t kLastDevicePort = 255;

// "COM<n>"
std::string ComName(int n);
// "Ports\COM<n>"
std::string PortSection(int n);

// What a definition's values may be. A device server's address is a dotted
// IPv4 address of one host: not 0.0.0.0, the limited broadcast or a
// multicast address.
bool IsDeviceIpAddress(const std::string& text);
// Decimal 1 to 65535.
bool IsTcpPortText(const std::string& text);
// Twelve hexadecimal digits.
bool IsHardwareAddressText(const std::string& text);

// Writes the whole definition in one write of the settings file; false when
// the file could not be written (the store has reported why).
bool WriteDefinition(platform::Profile& profile, int n, const VirtualPortDef& definition);
// The definition of COM<n> when it is valid: the hardware address, IP address
// and TCP port present and within their ranges, the device port number from 0
// to 255. Changes nothing. `problem`, when given, says what makes an existing
// definition invalid (empty when there is no definition at all).
std::optional<VirtualPortDef> ReadDefinition(platform::Profile& profile, int n, std::string* problem = nullptr);
// As ReadDefinition, but an invalid definition is deleted, with a message on
// standard error that names the port and the value.
std::optional<VirtualPortDef> LoadDefinition(platform::Profile& profile, int n);
// False when the settings file could not be written.
bool DeleteDefinition(platform::Profile& profile, int n);

}  // namespace ports
