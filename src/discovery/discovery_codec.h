#pragma once
// The discovery protocol on the wire. All multi-byte integers of requests are
// little-endian, addresses in replies are in network byte order.
//
// Discovery request:  2E 2C 3A | 01 | n (2, LE) | n x 3-byte hardware-address tails
// Assignment request: 2E 2C 3A | 02 | serial (3, BE) | IPv4 address (4, network order)
// Reply:              3A 2C 2E | layout (1 or 2 = A, 3 = B) | fields below
//
//   field                   layout A      layout B
//   product number text     4, 8          4, 8
//   product type text       12, 20        12, 20
//   date code text          32, 17        32, 17
//   vendor tag text         49, 5         49, 5
//   hardware address        54, 6         54, 6
//   serial number text      -             60, 12   (A: the address tail in decimal)
//   IPv4 address            62, 4         72, 4
//   subnet mask             66, 4         76, 4
//   default gateway         70, 4         80, 4
//   system name text        74, 128       84, 128
//   read community          202, 32       212, 32  (scrambled, key = first address octet)
//   write community         234, 32       244, 32  (scrambled, key = last address octet)
//   general status text     266, 80       276, 80
//   port count n            346, 1        356, 1
//   port records            347, 18 x n   357, 18 x n  (state, condition, name 16)

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "devices/device_record.h"

namespace discovery {

inline constexpr std::array<uint8_t, 3> kRequestMagic{0x2E, 0x2C, 0x3A};
inline constexpr std::array<uint8_t, 3> kReplyMagic{0x3A, 0x2C, 0x2E};
inline constexpr uint8_t kRequestDiscover = 1;
inline constexpr uint8_t kRequestAssign = 2;
inline constexpr size_t kMaxExclusions = 179;  // a 543-byte request
inline constexpr size_t kMaxReplySize = 548;
inline constexpr size_t kFixedPartA = 347;
inline constexpr size_t kFixedPartB = 357;
inline constexpr size_t kPortRecordSize = 18;
inline constexpr size_t kCommunitySize = 32;
inline constexpr uint32_t kMaxSerialNumber = 0xFFFFFF;  // 24 bits on the wire

using HwTail = uint32_t;  // the last three bytes of a hardware address

std::vector<uint8_t> BuildDiscoveryRequest(std::span<const HwTail> exclusions);

// The assignment request, or nullopt when the serial number does not fit 24
// bits or the address cannot be a device's own (0.0.0.0, 255.255.255.255,
// multicast, 127.x). `address` in host byte order.
std::optional<std::vector<uint8_t>> BuildAssignRequest(uint32_t serial, uint32_t address);

enum class ReplyResult {
  NotAReply,  // wrong magic, or too short for its layout and announced ports: ignore it
  BadFormat,  // a reply in a layout this program does not know
  Ok,
};

// Parses a reply into `record` (cleared first), reading only within the
// datagram. A BadFormat reply leaves the record with the hardware address
// (when the datagram holds it) and the status "Bad Format". More than six
// announced ports keep the first six. The status flags come from the general
// status text; the record has a reply afterwards.
ReplyResult ParseReply(std::span<const uint8_t> datagram, devices::DeviceRecord& record);

// The hardware-address tail of a parsed record (from its 12 hex digits).
std::optional<HwTail> TailOf(const std::string& hw_address);

// Undoes the scrambling of a community field in place.
void DescrambleCommunity(std::span<uint8_t, kCommunitySize> field, uint8_t key);

inline constexpr char kBadFormat[] = "Bad Format";

}  // namespace discovery
