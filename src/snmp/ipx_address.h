#pragma once
// IPX addresses as text: "NNNNNNNN-HHHHHHHHHHHH" (network, node) in
// hexadecimal, as users type and the program shows them.

#include <array>
#include <cstddef>
#include <cstdint>

namespace snmp {

inline constexpr size_t kIpxNetworkSize = 4;
inline constexpr size_t kIpxNodeSize = 6;
inline constexpr size_t kIpxTextSize = 21;  // 8 + '-' + 12, without the terminator

// Parses network and node (12 to 21 characters, split at the first '-', else
// the first ':'); the socket bytes become the agent socket 0x900F. False when
// the text is not an IPX address.
bool ParseIpxAddress(const char* text, std::array<uint8_t, 12>& address);
// Writes the 21-character upper-case form and its terminator into `text`
// (room for kIpxTextSize + 1). False for the all-zero address, which is
// written all the same.
bool FormatIpxAddress(const std::array<uint8_t, 12>& address, char* text);

}  // namespace snmp
