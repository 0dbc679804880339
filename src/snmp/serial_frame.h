#pragma once
// The serial link's frame: ".,:" , a type byte, a little-endian payload length,
// then the payload.

#include <array>
#include <cstddef>
#include <cstdint>

namespace snmp {

inline constexpr size_t kSerialHeaderSize = 6;
inline constexpr uint8_t kSerialMagic[3] = {'.', ',', ':'};

enum SerialFrameType : uint8_t {
  kFrameSnmp = 0x00,        // an SNMP message, both directions
  kFrameQuery = 0x01,       // query (length 0) and its answer
  kFrameError = 0xFE,       // sent by the device in place of a reply
  kFrameDisconnect = 0xFF,  // sent when the session closes the link
};

using SerialHeader = std::array<uint8_t, kSerialHeaderSize>;

inline SerialHeader MakeSerialHeader(uint8_t type, uint16_t length) {
  return {kSerialMagic[0], kSerialMagic[1], kSerialMagic[2], type, static_cast<uint8_t>(length),
          static_cast<uint8_t>(length >> 8)};
}
inline bool HasSerialMagic(const SerialHeader& header) {
  return header[0] == kSerialMagic[0] && header[1] == kSerialMagic[1] && header[2] == kSerialMagic[2];
}
inline uint16_t SerialPayloadLength(const SerialHeader& header) {
  return static_cast<uint16_t>(header[4] | (header[5] << 8));
}

}  // namespace snmp
