#pragma once
// Dotted IPv4 text, without the socket headers: "10.0.0.9" <-> a number in
// host byte order (10.0.0.9 = 0x0A000009).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Exactly four decimal octets 0-255 joined by "."; no blanks, no leading "+",
// at most three digits per octet.
std::optional<uint32_t> ParseIpv4(std::string_view text);
std::string FormatIpv4(uint32_t address);

}  // namespace platform
