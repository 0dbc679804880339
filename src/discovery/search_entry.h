#pragma once
// The entries of a view's search list, accepted only in their exact forms:
//
//   10.1.2.7            one address (or a host name: letters, digits, "-", ".")
//   10.1.2.255<DB>      a directed broadcast to that address
//   10.1.2.*            a subnet: hosts 10.1.2.1 to 10.1.2.254 asked one by one
//   Multicast<16>       the discovery multicast with time-to-live 1-255
//   File</path/list>    a text file with one address per line
//
// Anything else is refused (error 5003 "The IP address is invalid.").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace discovery {

struct SearchEntry {
  enum class Kind { Address, HostName, DirectedBroadcast, Subnet, Multicast, File };
  Kind kind = Kind::Address;
  uint32_t address = 0;  // Address, DirectedBroadcast; Subnet: a.b.c.0 (host byte order)
  uint8_t ttl = 0;       // Multicast
  std::string text;      // HostName: the name; File: the path
};

std::optional<SearchEntry> ParseSearchEntry(std::string_view entry);

// The first run of digits and dots of an address-file line ("" for blank or
// comment lines).
std::string AddressOfLine(std::string_view line);

}  // namespace discovery
