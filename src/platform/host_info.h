#pragma once
// What the machine says about itself: its name, its system, and the IPv4
// addresses of its network interfaces (read from the interfaces, never a
// name lookup, so that asking cannot hang on a resolver).

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The host's name; "" when the system gives none.
std::string HostName();
// "<system> <release> <machine>" ("Linux 6.1.0-18-amd64 x86_64"); "" when unknown.
std::string SystemDescription();

struct InterfaceAddress {
  uint32_t address = 0;  // host byte order
  bool loopback = false;
};
// The IPv4 addresses of the interfaces that are up, in the system's order.
std::vector<InterfaceAddress> UpInterfaceIpv4Addresses();

}  // namespace platform
