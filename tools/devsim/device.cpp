/*
 * Converts a device's IPv4 address between host-order numbers and dotted text, and its six-byte
 * hardware address between bytes and hex text, and gives the 24-bit tail of that address.
 */
#include "device.h"

#include <arpa/inet.h>

#include <cctype>
#include <cstdio>

namespace devsim {

uint32_t HardwareTail(const HardwareAddress& hw) {
  // Example: bytes 02 C0 DE 10 00 05 give 0x100005.
  return (uint32_t{hw[3]} << 16) | (uint32_t{hw[4]} << 8) | hw[5];
}

std::string FormatAddress(uint32_t address) {
  char text[INET_ADDRSTRLEN] = {};
  // in_addr holds network order while SimDevice keeps host order.
  in_addr in{htonl(address)};
  inet_ntop(AF_INET, &in, text, sizeof text);
  return text;
}

bool ParseAddress(const std::string& text, uint32_t& address) {
  in_addr in{};
  if (inet_pton(AF_INET, text.c_str(), &in) != 1) return false;
  address = ntohl(in.s_addr);
  return true;
}

std::string FormatHardwareAddress(const HardwareAddress& hw) {
  char text[13];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X", hw[0], hw[1], hw[2], hw[3], hw[4],
                hw[5]);
  return text;
}

bool ParseHardwareAddress(const std::string& text, HardwareAddress& hw) {
  std::string digits;
  for (char c : text) {
    // Separators may appear anywhere, so "02:C0:DE:10:00:05" and "02C0DE100005" parse the same;
    // exactly 12 hex digits must remain.
    if (c == ':' || c == '-') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    digits += c;
  }
  if (digits.size() != 12) return false;
  for (std::size_t i = 0; i < hw.size(); ++i)
    hw[i] = static_cast<uint8_t>(std::stoul(digits.substr(2 * i, 2), nullptr, 16));
  return true;
}

}  // namespace devsim
