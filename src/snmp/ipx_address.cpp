#include "snmp/ipx_address.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace snmp {
namespace {

constexpr size_t kMinTextSize = 12;
constexpr uint8_t kAgentSocket[2] = {0x90, 0x0F};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads a part from its right end into the last byte of its field first: the
// digit at an even position (counted from the part's left end) fills the high
// half of the current byte and moves to the byte before it, the digit at an
// odd position fills the low half. So "abc" as a network gives 00 00 AB C0.
bool ParsePart(const std::string& part, uint8_t* field, size_t field_size) {
  if (part.size() > field_size * 2) return false;
  size_t byte = field_size;  // one past the current byte
  uint8_t* current = field + field_size - 1;
  for (size_t i = part.size(); i-- > 0;) {
    const int digit = HexValue(part[i]);
    if (digit < 0) return false;
    if (i % 2 == 0) {
      *current = static_cast<uint8_t>(*current | (digit << 4));
      --byte;
      if (byte > 0) current = field + byte - 1;
    } else {
      *current = static_cast<uint8_t>(*current | digit);
    }
  }
  return true;
}

}  // namespace

bool ParseIpxAddress(const char* text, std::array<uint8_t, 12>& address) {
  std::string lower(text);
  if (lower.size() < kMinTextSize || lower.size() > kIpxTextSize) return false;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  size_t separator = lower.find('-');
  if (separator == std::string::npos) separator = lower.find(':');
  if (separator == std::string::npos) return false;
  address = {};
  if (!ParsePart(lower.substr(0, separator), address.data(), kIpxNetworkSize) ||
      !ParsePart(lower.substr(separator + 1), address.data() + kIpxNetworkSize, kIpxNodeSize)) {
    return false;
  }
  std::memcpy(address.data() + kIpxNetworkSize + kIpxNodeSize, kAgentSocket, sizeof kAgentSocket);
  return true;
}

bool FormatIpxAddress(const std::array<uint8_t, 12>& address, char* text) {
  const uint8_t* a = address.data();
  std::snprintf(text, kIpxTextSize + 1, "%02X%02X%02X%02X-%02X%02X%02X%02X%02X%02X", a[0], a[1], a[2], a[3], a[4], a[5],
                a[6], a[7], a[8], a[9]);
  return std::strcmp(text, "00000000-000000000000") != 0;
}

}  // namespace snmp
