/*
 * Builds the two request datagrams and turns a reply datagram into a devices::DeviceRecord.
 * ParseReply picks an offset table from the reply's layout byte and checks the datagram's length
 * against that table and the announced port count. Only then does it read fields through the small
 * readers below, none of which check bounds. Community fields are copied out and descrambled
 * before being read as text. TailOf recovers, from the hex address ParseReply stores, the
 * three-byte tail that BuildDiscoveryRequest sends.
 */
#include "discovery/discovery_codec.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "devices/device_status.h"
#include "platform/ipv4_text.h"

namespace discovery {
namespace {

// Offsets of the fields that move between the two layouts; the fields up to the hardware address
// sit at the same place in both.
struct Layout {
  size_t serial_text;  // 0: the serial number is the address tail
  size_t ip, mask, gateway, system_name, read_community, write_community, status, port_count, ports;
};
constexpr Layout kLayoutA{0, 62, 66, 70, 74, 202, 234, 266, 346, 347};
constexpr Layout kLayoutB{60, 72, 76, 80, 84, 212, 244, 276, 356, 357};
constexpr size_t kProductNumber = 4, kProductNumberSize = 8;
constexpr size_t kProductType = 12, kProductTypeSize = 20;
constexpr size_t kDatecode = 32, kDatecodeSize = 17;
constexpr size_t kVendor = 49, kVendorSize = 5;
constexpr size_t kHwAddress = 54, kHwAddressSize = 6;
constexpr size_t kSerialTextSize = 12;
constexpr size_t kSystemNameSize = 128;
constexpr size_t kStatusSize = 80;
constexpr size_t kPortNameOffset = 2, kPortNameSize = 16;

// A text field: up to its NUL, or the whole field when it has none.
std::string Text(std::span<const uint8_t> d, size_t offset, size_t size) {
  // Reads only offset to offset + size - 1, so the caller must have checked that range; strnlen
  // stops at size.
  const auto* begin = reinterpret_cast<const char*>(d.data() + offset);
  return std::string(begin, strnlen(begin, size));
}

uint32_t Be32(std::span<const uint8_t> d, size_t offset) {
  return uint32_t{d[offset]} << 24 | uint32_t{d[offset + 1]} << 16 | uint32_t{d[offset + 2]} << 8 | d[offset + 3];
}

// Copied into a local array because the datagram is const and descrambling works in place.
std::string Community(std::span<const uint8_t> d, size_t offset, uint8_t key) {
  std::array<uint8_t, kCommunitySize> field;
  std::copy_n(d.begin() + static_cast<long>(offset), kCommunitySize, field.begin());
  DescrambleCommunity(field, key);
  return Text(field, 0, kCommunitySize);
}

// Each snprintf writes two uppercase digits and a NUL that the next pair overwrites, so bytes 00
// 1A 2B 3C 4D 5E give "001A2B3C4D5E".
std::string HexAddress(std::span<const uint8_t> d) {
  char text[2 * kHwAddressSize + 1];
  for (size_t i = 0; i < kHwAddressSize; ++i) std::snprintf(text + 2 * i, 3, "%02X", d[kHwAddress + i]);
  return text;
}

// Bytes 3C 4D 5E give 0x3C4D5E, which layout A shows as the serial "3951966".
uint32_t Tail(std::span<const uint8_t> d) {
  return uint32_t{d[kHwAddress + 3]} << 16 | uint32_t{d[kHwAddress + 4]} << 8 | d[kHwAddress + 5];
}

}  // namespace

// Two tails make 3 + 1 + 2 + 6 = 12 bytes; tails past kMaxExclusions are dropped from the end.
std::vector<uint8_t> BuildDiscoveryRequest(std::span<const HwTail> exclusions) {
  const size_t n = std::min(exclusions.size(), kMaxExclusions);
  std::vector<uint8_t> out(kRequestMagic.begin(), kRequestMagic.end());
  out.push_back(kRequestDiscover);
  out.push_back(static_cast<uint8_t>(n & 0xFF));
  out.push_back(static_cast<uint8_t>(n >> 8));
  for (size_t i = 0; i < n; ++i) {
    out.push_back(static_cast<uint8_t>(exclusions[i] >> 16));
    out.push_back(static_cast<uint8_t>(exclusions[i] >> 8));
    out.push_back(static_cast<uint8_t>(exclusions[i]));
  }
  return out;
}

std::optional<std::vector<uint8_t>> BuildAssignRequest(uint32_t serial, uint32_t address) {
  const bool multicast = (address >> 28) == 0xE;
  const bool loopback = (address >> 24) == 127;
  if (serial > kMaxSerialNumber || address == 0 || address == 0xFFFFFFFF || multicast || loopback)
    return std::nullopt;
  std::vector<uint8_t> out(kRequestMagic.begin(), kRequestMagic.end());
  out.push_back(kRequestAssign);
  // Only the low 24 bits of serial go out, which the kMaxSerialNumber check keeps exact; the
  // request is 11 bytes.
  for (int shift : {16, 8, 0}) out.push_back(static_cast<uint8_t>(serial >> shift));
  for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<uint8_t>(address >> shift));
  return out;
}

void DescrambleCommunity(std::span<uint8_t, kCommunitySize> field, uint8_t key) {
  // Runs downward so that field[i - 1] is still scrambled when byte i is undone; the + 5 wraps
  // modulo 256.
  for (size_t i = kCommunitySize - 1; i >= 1; --i)
    field[i] = static_cast<uint8_t>(field[i] ^ static_cast<uint8_t>(field[i - 1] + 5) ^ key);
  field[0] ^= key;
}

std::optional<HwTail> TailOf(const std::string& hw) {
  // Only uppercase digits pass, as HexAddress writes them; digits 6 to 11 are the last three
  // bytes.
  if (hw.size() != 2 * kHwAddressSize) return std::nullopt;
  HwTail tail = 0;
  for (size_t i = 6; i < 12; ++i) {
    const char c = hw[i];
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return std::nullopt;
    tail = tail << 4 | static_cast<uint32_t>(digit);
  }
  return tail;
}

ReplyResult ParseReply(std::span<const uint8_t> d, devices::DeviceRecord& record) {
  if (d.size() < kReplyMagic.size() + 1 || !std::equal(kReplyMagic.begin(), kReplyMagic.end(), d.begin()))
    return ReplyResult::NotAReply;
  // The reset comes only after the magic matches, so any later NotAReply still leaves a cleared
  // record.
  record.Reset();
  const uint8_t layout_byte = d[3];
  const Layout* layout = layout_byte == 1 || layout_byte == 2 ? &kLayoutA : layout_byte == 3 ? &kLayoutB : nullptr;
  if (!layout) {
    // An unknown layout must still hold bytes 54 to 59 so the record can carry its hardware
    // address.
    if (d.size() < kHwAddress + kHwAddressSize) return ReplyResult::NotAReply;
    record.hw_address = HexAddress(d);
    record.layout = layout_byte;
    record.status_override = kBadFormat;
    record.has_reply = true;
    return ReplyResult::BadFormat;
  }
  // The fixed part ends just before ports (346 or 356), so this one check bounds every fixed field
  // read below.
  if (d.size() < layout->ports) return ReplyResult::NotAReply;
  const int announced = d[layout->port_count];
  // Ports beyond kMaxPorts are neither length-checked nor read; layout B with 3 ports needs 357 +
  // 3 × 18 = 411 bytes.
  const int kept = std::min(announced, devices::kMaxPorts);
  if (d.size() < layout->ports + kPortRecordSize * static_cast<size_t>(kept)) return ReplyResult::NotAReply;

  record.layout = layout_byte;
  record.product_number = Text(d, kProductNumber, kProductNumberSize);
  record.product_type = Text(d, kProductType, kProductTypeSize);
  record.datecode = Text(d, kDatecode, kDatecodeSize);
  record.vendor = Text(d, kVendor, kVendorSize);
  record.hw_address = HexAddress(d);
  record.serial = layout->serial_text ? Text(d, layout->serial_text, kSerialTextSize) : std::to_string(Tail(d));
  record.ip_address = platform::FormatIpv4(Be32(d, layout->ip));
  record.subnet_mask = platform::FormatIpv4(Be32(d, layout->mask));
  record.gateway = platform::FormatIpv4(Be32(d, layout->gateway));
  record.system_name = Text(d, layout->system_name, kSystemNameSize);
  // Both keys come from the raw address bytes: the first octet for read, the last for write.
  record.read_community = Community(d, layout->read_community, d[layout->ip]);
  record.write_community = Community(d, layout->write_community, d[layout->ip + 3]);
  record.general_status = Text(d, layout->status, kStatusSize);
  record.port_count = kept;
  for (int i = 0; i < kept; ++i) {
    const size_t at = layout->ports + kPortRecordSize * static_cast<size_t>(i);
    auto& port = record.ports[static_cast<size_t>(i)];
    port.state = d[at];
    port.condition = d[at + 1];
    port.name = Text(d, at + kPortNameOffset, kPortNameSize);
    port.status = devices::PortStatusText(port.state, port.condition);
  }
  record.status_flags = devices::EvaluateGeneralStatus(record.general_status);
  record.configured = !devices::IsUnconfiguredAddress(record.ip_address);
  record.has_reply = true;
  return ReplyResult::Ok;
}

}  // namespace discovery
