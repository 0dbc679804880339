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

// "COM<n>"
std::string ComName(int n);
// "Ports\COM<n>"
std::string PortSection(int n);

void WriteDefinition(platform::Profile& profile, int n, const VirtualPortDef& definition);
// The definition of COM<n> when it is valid: the hardware address, IP address
// and TCP port present and not empty. Changes nothing.
std::optional<VirtualPortDef> ReadDefinition(platform::Profile& profile, int n);
void DeleteDefinition(platform::Profile& profile, int n);

}  // namespace ports
