#pragma once
// The device side of the discovery protocol: parsing the client's requests and
// building the reply datagram byte for byte from the reply layout tables.

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "device.h"

namespace devsim {

inline constexpr uint16_t kDefaultDiscoveryPort = 4201;
inline constexpr uint32_t kMulticastGroup = 0xE0000137;  // 224.0.1.55

// Requests start with ". , :" and replies with ": , ." (the same three bytes
// reversed).
inline constexpr std::array<uint8_t, 3> kRequestMagic{0x2E, 0x2C, 0x3A};
inline constexpr std::array<uint8_t, 3> kReplyMagic{0x3A, 0x2C, 0x2E};
inline constexpr uint8_t kRequestDiscover = 1;
inline constexpr uint8_t kRequestAssign = 2;
inline constexpr std::size_t kCommunityFieldSize = 32;
inline constexpr std::size_t kPortRecordSize = 18;

struct DiscoverRequest {
  std::vector<uint32_t> excludedTails;  // hardware-address tails already heard
};

struct AssignRequest {
  uint32_t tail = 0;     // the device's serial number (hardware-address tail)
  uint32_t address = 0;  // host byte order
};

using Request = std::variant<DiscoverRequest, AssignRequest>;

// A datagram that is not a well-formed request gives nothing: devices ignore it.
std::optional<Request> ParseRequest(std::span<const uint8_t> datagram);

bool IsExcluded(const DiscoverRequest& request, const HardwareAddress& hw);

std::vector<uint8_t> BuildReply(const SimDevice& device);

// The first value of the device that does not fit its reply field, as "key:
// reason"; empty when all fit.
std::string CheckReplyFields(const SimDevice& device);

// Scrambles a community name into its 32-byte field so that a client's
// descrambling (key XOR, chained on the previous scrambled byte + 5) gives the
// name back. The read community's key is the address's first octet, the write
// community's its last.
std::array<uint8_t, kCommunityFieldSize> ScrambleCommunity(const std::string& name, uint8_t key);

}  // namespace devsim
