/*
 * Parses one search-list entry by trying its forms in a fixed order: a '*' anywhere means a
 * subnet, a "<DB>" suffix means a directed broadcast, the words Multicast and File mean their
 * bracketed forms, then a dotted address, then a host name. An empty optional means the entry is
 * refused. AddressOfLine serves the File form by cutting the address out of each line of such a
 * file.
 */
#include "discovery/search_entry.h"

#include <charconv>

#include "platform/ipv4_text.h"

namespace discovery {
namespace {

constexpr std::string_view kDirectedSuffix = "<DB>";
// An entry that starts with these words is one of their forms or nothing.
constexpr std::string_view kMulticastWord = "Multicast";
constexpr std::string_view kFileWord = "File";
constexpr std::string_view kMulticastPrefix = "Multicast<";
constexpr std::string_view kFilePrefix = "File<";
constexpr std::string_view kSubnetSuffix = ".*";
constexpr size_t kMaxHostName = 253;

bool IsHostName(std::string_view s) {
  if (s.empty() || s.size() > kMaxHostName || s.front() == '.' || s.front() == '-') return false;
  bool has_letter = false;
  for (char c : s) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    has_letter |= letter;
    if (!letter && !(c >= '0' && c <= '9') && c != '-' && c != '.') return false;
  }
  return has_letter;  // all digits and dots is a malformed address, not a name
}

std::optional<SearchEntry> Subnet(std::string_view entry) {
  if (entry.size() <= kSubnetSuffix.size() || !entry.ends_with(kSubnetSuffix)) return std::nullopt;
  // "a.b.c" with three octets: parse "a.b.c.0".
  const auto base = platform::ParseIpv4(std::string(entry.substr(0, entry.size() - kSubnetSuffix.size())) + ".0");
  if (!base) return std::nullopt;
  return SearchEntry{SearchEntry::Kind::Subnet, *base, 0, {}};
}

}  // namespace

std::optional<SearchEntry> ParseSearchEntry(std::string_view entry) {
  if (entry.find('*') != std::string_view::npos) return Subnet(entry);
  if (entry.ends_with(kDirectedSuffix)) {
    const auto address = platform::ParseIpv4(entry.substr(0, entry.size() - kDirectedSuffix.size()));
    if (!address) return std::nullopt;
    return SearchEntry{SearchEntry::Kind::DirectedBroadcast, *address, 0, {}};
  }
  // An entry that begins with Multicast or File never falls through to the address or name checks,
  // so "Multicastx" is refused.
  if (entry.starts_with(kMulticastWord)) {
    if (!entry.starts_with(kMulticastPrefix) || !entry.ends_with('>')) return std::nullopt;
    const auto digits = entry.substr(kMulticastPrefix.size(), entry.size() - kMulticastPrefix.size() - 1);
    unsigned ttl = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), ttl);
    // Only a whole decimal number from 1 to 255 passes. "Multicast<>", "Multicast<0>" and
    // "Multicast<16x>" are all refused.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || ttl < 1 || ttl > 255)
      return std::nullopt;
    return SearchEntry{SearchEntry::Kind::Multicast, 0, static_cast<uint8_t>(ttl), {}};
  }
  if (entry.starts_with(kFileWord)) {
    // The size check refuses "File<>", whose path would be empty.
    if (!entry.starts_with(kFilePrefix) || !entry.ends_with('>') || entry.size() <= kFilePrefix.size() + 1)
      return std::nullopt;
    return SearchEntry{SearchEntry::Kind::File, 0, 0,
                       std::string(entry.substr(kFilePrefix.size(), entry.size() - kFilePrefix.size() - 1))};
  }
  if (const auto address = platform::ParseIpv4(entry))
    return SearchEntry{SearchEntry::Kind::Address, *address, 0, {}};
  if (IsHostName(entry)) return SearchEntry{SearchEntry::Kind::HostName, 0, 0, std::string(entry)};
  return std::nullopt;
}

std::string AddressOfLine(std::string_view line) {
  size_t n = 0;
  while (n < line.size() && ((line[n] >= '0' && line[n] <= '9') || line[n] == '.')) ++n;
  return std::string(line.substr(0, n));
}

}  // namespace discovery
