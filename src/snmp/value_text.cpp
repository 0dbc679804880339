/*
 * Turns SNMP values into the text that net-snmp's tools print, and parses a user's OID, or
 * snmpset's type letter and text, back into a value. ValueText picks a prefix by syntax and leaves
 * the body to HexBytes, Printable or TicksText. ParseSetValue relies on ParseNumber, ParseHex and
 * ParseOid, and puts any bytes or arcs in vectors the caller owns. The smiVALUE it fills points
 * into those vectors, so it stays valid only while they live unchanged.
 */
#include "snmp/value_text.h"

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "platform/ipv4_text.h"
#include "platform/printable_text.h"

namespace snmp {
namespace {

// Time ticks are hundredths of a second.
constexpr uint32_t kTicksPerSecond = 100;

// Each byte becomes two uppercase hex digits and a space, so bytes 0x0A 0xFF give "0A FF " with a
// trailing space; count must not exceed the bytes at ptr.
std::string HexBytes(const smiOCTETS& octets, size_t count) {
  std::string out;
  char pair[4];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(pair, sizeof pair, "%02X ", octets.ptr[i]);
    out += pair;
  }
  return out;
}

// A NUL is accepted only as the final byte, so a string sent with its C terminator still shows as
// STRING; any other control byte except newline, carriage return or tab makes it hex.
bool Printable(const smiOCTETS& octets) {
  for (smiUINT32 i = 0; i < octets.len; ++i) {
    const uint8_t c = octets.ptr[i];
    const bool trailing_nul = c == 0 && i + 1 == octets.len;
    if (!trailing_nul && (c < 0x20 || c > 0x7E) && c != '\n' && c != '\r' && c != '\t') return false;
  }
  return true;
}

// "(12345) 0:02:03.45", as net-snmp shows time ticks.
std::string TicksText(uint32_t ticks) {
  // 12345 ticks: hundredths 45, seconds 123, days 0, giving "(12345) 0:02:03.45"; 8640100 ticks:
  // seconds 86401, days 1, remainder 1, giving "(8640100) 1 day, 0:00:01.00".
  const uint32_t hundredths = ticks % kTicksPerSecond;
  uint32_t seconds = ticks / kTicksPerSecond;
  const uint32_t days = seconds / 86400;
  seconds %= 86400;
  char text[80];
  if (days > 0) {
    std::snprintf(text, sizeof text, "(%u) %u day%s, %u:%02u:%02u.%02u", ticks, days, days == 1 ? "" : "s",
                  seconds / 3600, seconds / 60 % 60, seconds % 60, hundredths);
  } else {
    std::snprintf(text, sizeof text, "(%u) %u:%02u:%02u.%02u", ticks, seconds / 3600, seconds / 60 % 60,
                  seconds % 60, hundredths);
  }
  return text;
}

// The whole string must be consumed and lie in [low, high], and errno catches long long overflow;
// strtoll itself still accepts leading whitespace and a sign.
bool ParseNumber(const std::string& text, long long low, long long high, long long& out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtoll(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0' && out >= low && out <= high;
}

// Spaces and colons may appear anywhere, so "0a:ff" and "0A FF" both append {0x0A, 0xFF}; an odd
// digit count or a non-hex character fails before anything is appended, and empty text succeeds
// with no bytes.
bool ParseHex(const std::string& text, std::vector<uint8_t>& bytes) {
  std::string digits;
  for (char c : text) {
    if (c == ' ' || c == ':') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    digits += c;
  }
  if (digits.size() % 2 != 0) return false;
  for (size_t i = 0; i < digits.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  }
  return true;
}

}  // namespace

// Every arc gets a leading dot, so an OID of length zero yields an empty string.
std::string OidText(const smiOID& oid) {
  std::string out;
  for (smiUINT32 i = 0; i < oid.len; ++i) {
    out += '.';
    out += std::to_string(oid.ptr[i]);
  }
  return out;
}

std::string ValueText(const smiVALUE& value) {
  const smiOCTETS& octets = value.value.string;
  switch (value.syntax) {
    case SNMP_SYNTAX_INT: return "INTEGER: " + std::to_string(value.value.sNumber);
    case SNMP_SYNTAX_CNTR32: return "Counter32: " + std::to_string(value.value.uNumber);
    case SNMP_SYNTAX_GAUGE32: return "Gauge32: " + std::to_string(value.value.uNumber);
    case SNMP_SYNTAX_UINT32: return "UInteger32: " + std::to_string(value.value.uNumber);
    case SNMP_SYNTAX_TIMETICKS: return "Timeticks: " + TicksText(value.value.uNumber);
    case SNMP_SYNTAX_CNTR64:
      // The halves join as hipart << 32 | lopart: hipart 1 and lopart 2 give 4294967298.
      return "Counter64: " + std::to_string((uint64_t{value.value.hNumber.hipart} << 32) | value.value.hNumber.lopart);
    case SNMP_SYNTAX_OCTETS:
      // An empty string prints as just "" with no type prefix.
      if (octets.len == 0) return "\"\"";
      if (Printable(octets))
        return "STRING: \"" +
               platform::PrintableText({reinterpret_cast<const char*>(octets.ptr), octets.len}) + "\"";
      return "Hex-STRING: " + HexBytes(octets, octets.len);
    case SNMP_SYNTAX_IPADDR:
      // Four bytes are read most significant first and shown dotted; any other length falls back
      // to hex.
      if (octets.len == 4) {
        const uint32_t address = (uint32_t{octets.ptr[0]} << 24) | (uint32_t{octets.ptr[1]} << 16) |
                                 (uint32_t{octets.ptr[2]} << 8) | octets.ptr[3];
        return "IpAddress: " + platform::FormatIpv4(address);
      }
      return "IpAddress: " + HexBytes(octets, octets.len);
    case SNMP_SYNTAX_OPAQUE: return "OPAQUE: " + HexBytes(octets, octets.len);
    case SNMP_SYNTAX_NSAPADDR: return "NsapAddress: " + HexBytes(octets, octets.len);
    // For BITS, len counts bits, so the byte count rounds up: 10 bits print 2 bytes.
    case SNMP_SYNTAX_BITS: return "BITS: " + HexBytes(octets, (octets.len + 7) / 8);
    case SNMP_SYNTAX_OID: return "OID: " + OidText(value.value.oid);
    case SNMP_SYNTAX_NULL: return "NULL";
    case SNMP_SYNTAX_NOSUCHOBJECT: return "No Such Object available on this agent at this OID";
    case SNMP_SYNTAX_NOSUCHINSTANCE: return "No Such Instance currently exists at this OID";
    case SNMP_SYNTAX_ENDOFMIBVIEW: return "No more variables left in this MIB View (It is past the end of the MIB tree)";
    default: return "Wrong Type (" + std::to_string(value.syntax) + ")";
  }
}

std::string VarBindText(const smiOID& name, const smiVALUE& value) {
  return OidText(name) + " = " + ValueText(value);
}

// The digit check runs before ParseNumber, so the signs and whitespace strtoll would allow are
// rejected. Empty parts, as in "1..3" or "1.", fail. "1.3.6" gives {1, 3, 6}, and a single arc
// fails. On failure arcs keeps the parts parsed so far.
bool ParseOid(const std::string& text, std::vector<smiUINT32>& arcs) {
  arcs.clear();
  const std::string body = !text.empty() && text[0] == '.' ? text.substr(1) : text;
  if (body.empty()) return false;
  size_t start = 0;
  // The bound is inclusive so that a trailing dot leaves start at body.size() and yields an empty
  // part that fails.
  while (start <= body.size()) {
    const size_t dot = body.find('.', start);
    const std::string part = body.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    long long arc = 0;
    if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos ||
        !ParseNumber(part, 0, UINT32_MAX, arc)) {
      return false;
    }
    arcs.push_back(static_cast<smiUINT32>(arc));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return arcs.size() >= 2;
}

std::string ParseSetValue(char type, const std::string& text, std::vector<uint8_t>& storage,
                          std::vector<smiUINT32>& arcs, smiVALUE& value) {
  long long number = 0;
  // Resetting first leaves every unused byte of the union zero.
  value = smiVALUE{};
  switch (type) {
    case 'i':
      if (!ParseNumber(text, INT32_MIN, INT32_MAX, number)) return "value out of range for INTEGER: " + text;
      value.syntax = SNMP_SYNTAX_INT;
      value.value.sNumber = static_cast<smiINT32>(number);
      return {};
    case 'u':
    case 't':
      if (!ParseNumber(text, 0, UINT32_MAX, number)) return "value out of range for an unsigned number: " + text;
      // 'u' and 't' share the unsigned range check and differ only in syntax: Gauge32 or
      // TimeTicks.
      value.syntax = type == 'u' ? SNMP_SYNTAX_GAUGE32 : SNMP_SYNTAX_TIMETICKS;
      value.value.uNumber = static_cast<smiUINT32>(number);
      return {};
    case 's':
      // The text's bytes are copied without a terminator.
      storage.assign(text.begin(), text.end());
      value.syntax = SNMP_SYNTAX_OCTETS;
      break;
    case 'x':
      if (!ParseHex(text, storage)) return "not a hexadecimal string: " + text;
      value.syntax = SNMP_SYNTAX_OCTETS;
      break;
    case 'a': {
      const std::optional<uint32_t> address = platform::ParseIpv4(text);
      if (!address) return "not an IPv4 address: " + text;
      // The address goes in most significant byte first, the wire order ValueText reads back.
      storage = {static_cast<uint8_t>(*address >> 24), static_cast<uint8_t>(*address >> 16),
                 static_cast<uint8_t>(*address >> 8), static_cast<uint8_t>(*address)};
      value.syntax = SNMP_SYNTAX_IPADDR;
      break;
    }
    case 'o':
      if (!ParseOid(text, arcs)) return "not an OID: " + text;
      value.syntax = SNMP_SYNTAX_OID;
      // The OID points into arcs, which must outlive value and must not be resized.
      value.value.oid = {static_cast<smiUINT32>(arcs.size()), arcs.data()};
      return {};
    default:
      return std::string("unknown type letter '") + type + "' (use i, u, t, s, x, a or o)";
  }
  // The s, x and a cases share this tail: the string points into storage, which must outlive value
  // and must not be resized.
  value.value.string = {static_cast<smiUINT32>(storage.size()), storage.data()};
  return {};
}

}  // namespace snmp
