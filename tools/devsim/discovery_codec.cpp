/*
 * Encodes and decodes the discovery protocol's datagrams. ParseRequest checks the three-byte
 * request magic and then reads either a discover request (a little-endian count of three-byte
 * hardware tails to skip) or an assign request (a tail and a big-endian address). BuildReply lays
 * a device out in a zero-filled buffer at offsets that FieldsFor picks by the device's layout
 * byte, and it scrambles both community names with keys taken from the device address.
 * CheckReplyFields reports values that PutText would cut short, so they can be rejected before a
 * reply is built.
 */
#include "discovery_codec.h"

#include <algorithm>
#include <cstring>

namespace devsim {
namespace {

// Field offsets of the two reply layouts. Layout A has no serial number text:
// clients derive it from the hardware address.
struct ReplyLayout {
  // Absolute byte offsets into the reply; ports is where the first 18-byte port record starts, and
  // the buffer ends right after the last record.
  std::size_t ipAddress, subnetMask, gateway, systemName, readCommunity, writeCommunity, status,
      portCount, ports;
  std::optional<std::size_t> serialNumber;
};

// Fields common to both layouts sit at fixed offsets after the three magic bytes and the layout
// byte at 3.
constexpr std::size_t kProductNumberAt = 4, kProductNumberSize = 8;
constexpr std::size_t kProductTypeAt = 12, kProductTypeSize = 20;
constexpr std::size_t kDateCodeAt = 32, kDateCodeSize = 17;
constexpr std::size_t kVendorTagAt = 49, kVendorTagSize = 5;
constexpr std::size_t kHardwareAddressAt = 54;
constexpr std::size_t kSerialNumberSize = 12;
constexpr std::size_t kSystemNameSize = 128;
constexpr std::size_t kStatusSize = 80;
constexpr std::size_t kPortNameSize = 16;
constexpr std::size_t kLayoutByteAt = 3;

// Layout B puts the 12-byte serial number at 60, so every later field sits 10 bytes further on
// than in layout A (ipAddress 62 becomes 72).
constexpr ReplyLayout kLayoutAFields{62, 66, 70, 74, 202, 234, 266, 346, 347, std::nullopt};
constexpr ReplyLayout kLayoutBFields{72, 76, 80, 84, 212, 244, 276, 356, 357, 60};

const ReplyLayout& FieldsFor(uint8_t layout) {
  // A bad layout byte is sent with layout A's fields: the client must reject
  // the reply by its byte 3 alone.
  return layout == kLayoutB ? kLayoutBFields : kLayoutAFields;
}

// Texts are copied up to the field size; a text that fills its field has no
// terminator, which is how a client's bounds are exercised.
void PutText(std::vector<uint8_t>& out, std::size_t at, std::size_t size, const std::string& text) {
  // BuildReply zero-fills the buffer, so a shorter text ends padded with zero bytes.
  std::memcpy(out.data() + at, text.data(), std::min(size, text.size()));
}

void PutAddress(std::vector<uint8_t>& out, std::size_t at, uint32_t address) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(address >> (24 - 8 * i));
}

constexpr std::size_t kRequestHeaderSize = 6;  // magic, type, 16-bit entry count
constexpr std::size_t kTailSize = 3;
constexpr std::size_t kAssignSize = 11;

uint32_t ReadTail(std::span<const uint8_t> bytes) {
  // Three bytes, big-endian: 01 02 03 gives 0x010203.
  return (uint32_t{bytes[0]} << 16) | (uint32_t{bytes[1]} << 8) | bytes[2];
}

}  // namespace

std::optional<Request> ParseRequest(std::span<const uint8_t> datagram) {
  // Fewer than four bytes cannot hold the magic and the type byte.
  if (datagram.size() < 4 || !std::equal(kRequestMagic.begin(), kRequestMagic.end(), datagram.begin()))
    return std::nullopt;
  if (datagram[3] == kRequestDiscover) {
    if (datagram.size() < kRequestHeaderSize) return std::nullopt;
    // The count is little-endian: bytes 05 00 give 5 tails, which need 6 + 15 = 21 bytes. Bytes
    // past the last tail are ignored.
    std::size_t count = datagram[4] | (std::size_t{datagram[5]} << 8);
    if (datagram.size() < kRequestHeaderSize + kTailSize * count) return std::nullopt;
    DiscoverRequest request;
    for (std::size_t i = 0; i < count; ++i)
      request.excludedTails.push_back(ReadTail(datagram.subspan(kRequestHeaderSize + kTailSize * i)));
    return request;
  }
  if (datagram[3] == kRequestAssign && datagram.size() >= kAssignSize) {
    // Bytes 4-6 are the tail and 7-10 the address, most significant first; longer datagrams are
    // accepted.
    AssignRequest request{ReadTail(datagram.subspan(4)), 0};
    for (int i = 0; i < 4; ++i) request.address = (request.address << 8) | datagram[7 + i];
    return request;
  }
  return std::nullopt;
}

bool IsExcluded(const DiscoverRequest& request, const HardwareAddress& hw) {
  uint32_t tail = HardwareTail(hw);
  return std::find(request.excludedTails.begin(), request.excludedTails.end(), tail) !=
         request.excludedTails.end();
}

std::array<uint8_t, kCommunityFieldSize> ScrambleCommunity(const std::string& name, uint8_t key) {
  std::array<uint8_t, kCommunityFieldSize> plain{};
  // At most 31 bytes are copied, so the last plain byte is always 0 and the name stays terminated
  // after descrambling.
  std::memcpy(plain.data(), name.data(), std::min(plain.size() - 1, name.size()));
  std::array<uint8_t, kCommunityFieldSize> scrambled{};
  // Each byte is chained to the previous scrambled one. With key 0x01 and plain bytes 0x41, 0x00,
  // the field starts 0x40, then 0x00 ^ 0x45 ^ 0x01 = 0x44.
  scrambled[0] = plain[0] ^ key;
  for (std::size_t i = 1; i < plain.size(); ++i)
    scrambled[i] = plain[i] ^ static_cast<uint8_t>(scrambled[i - 1] + 5) ^ key;
  return scrambled;
}

std::vector<uint8_t> BuildReply(const SimDevice& device) {
  const ReplyLayout& fields = FieldsFor(device.layout);
  // Layout A with two ports gives 347 + 2 * 18 = 383 bytes.
  std::vector<uint8_t> out(fields.ports + kPortRecordSize * device.ports.size(), 0);
  std::copy(kReplyMagic.begin(), kReplyMagic.end(), out.begin());
  out[kLayoutByteAt] = device.layout;
  PutText(out, kProductNumberAt, kProductNumberSize, device.productNumber);
  PutText(out, kProductTypeAt, kProductTypeSize, device.productType);
  PutText(out, kDateCodeAt, kDateCodeSize, device.dateCode);
  PutText(out, kVendorTagAt, kVendorTagSize, device.vendorTag);
  std::copy(device.hwAddress.begin(), device.hwAddress.end(), out.begin() + kHardwareAddressAt);
  if (fields.serialNumber) PutText(out, *fields.serialNumber, kSerialNumberSize, device.serialNumber);
  PutAddress(out, fields.ipAddress, device.address);
  PutAddress(out, fields.subnetMask, device.mask);
  PutAddress(out, fields.gateway, device.gateway);
  PutText(out, fields.systemName, kSystemNameSize, device.systemName);
  auto firstOctet = static_cast<uint8_t>(device.address >> 24);
  auto lastOctet = static_cast<uint8_t>(device.address);
  auto read = ScrambleCommunity(device.readCommunity, firstOctet);
  auto write = ScrambleCommunity(device.writeCommunity, lastOctet);
  std::copy(read.begin(), read.end(), out.begin() + fields.readCommunity);
  std::copy(write.begin(), write.end(), out.begin() + fields.writeCommunity);
  PutText(out, fields.status, kStatusSize, device.status);
  // One byte holds the count; the port limit is checked only in CheckReplyFields.
  out[fields.portCount] = static_cast<uint8_t>(device.ports.size());
  for (std::size_t p = 0; p < device.ports.size(); ++p) {
    std::size_t at = fields.ports + kPortRecordSize * p;
    // Each record holds a state byte, a condition byte, then a 16-byte name.
    out[at] = device.ports[p].state;
    out[at + 1] = device.ports[p].condition;
    PutText(out, at + 2, kPortNameSize, device.ports[p].name);
  }
  return out;
}

std::string CheckReplyFields(const SimDevice& device) {
  struct Limit {
    const char* key;
    const std::string& value;
    std::size_t size;
  };
  // Uses the same sizes as PutText, so a value that passes here is never cut short. Communities
  // allow one byte less for the terminator that ScrambleCommunity keeps.
  const Limit limits[] = {
      {"product_number", device.productNumber, kProductNumberSize},
      {"product_type", device.productType, kProductTypeSize},
      {"date_code", device.dateCode, kDateCodeSize},
      {"vendor", device.vendorTag, kVendorTagSize},
      {"serial", device.serialNumber, kSerialNumberSize},
      {"system_name", device.systemName, kSystemNameSize},
      {"read_community", device.readCommunity, kCommunityFieldSize - 1},
      {"write_community", device.writeCommunity, kCommunityFieldSize - 1},
      {"status", device.status, kStatusSize},
  };
  // Only the first value that is too long is reported, in this table's order; port names and then
  // the port count are checked last.
  for (const Limit& limit : limits)
    if (limit.value.size() > limit.size)
      return std::string(limit.key) + ": longer than " + std::to_string(limit.size) + " bytes";
  for (const SimPort& port : device.ports)
    if (port.name.size() > kPortNameSize)
      return "port: name longer than " + std::to_string(kPortNameSize) + " bytes";
  if (device.ports.size() > kMaxPorts) return "port: more than " + std::to_string(kMaxPorts) + " ports";
  return {};
}

}  // namespace devsim
