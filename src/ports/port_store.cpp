/*
 * Reads, checks, writes and deletes the stored definition of one COM port, kept as six values in
 * its own profile section Ports\COM<n>. WriteDefinition puts all six values in a single profile
 * write. ReadDefinition first takes the three required strings, then the device port and flags,
 * and checks the ranges in a fixed order, so only the first fault is reported. LoadDefinition
 * wraps ReadDefinition and removes a section that exists but fails the checks. DeleteDefinition
 * succeeds when there is nothing to delete.
 */
#include "ports/port_store.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/printable_text.h"
#include "platform/socket.h"

namespace ports {
namespace {

constexpr char kPortsSection[] = "Ports";
constexpr char kDevHwAddr[] = "DevHwAddr";
constexpr char kDevIpAddr[] = "DevIpAddr";
constexpr char kDevTcpPrt[] = "DevTcpPrt";
constexpr char kComPrtNum[] = "ComPrtNum";  // written for other readers; the key name gives the number
constexpr char kDevPrtNum[] = "DevPrtNum";
constexpr char kPortFlags[] = "PortFlags";

constexpr size_t kHardwareAddressDigits = 12;
constexpr size_t kMaxTcpPortDigits = 5;
constexpr unsigned long kLastTcpPort = 65535;
constexpr uint32_t kLimitedBroadcast = 0xFFFFFFFFu;
constexpr uint32_t kMulticastMask = 0xF0000000u;
constexpr uint32_t kMulticastPrefix = 0xE0000000u;  // 224.0.0.0/4

platform::RegValue StringValue(const char* name, const std::string& text) {
  platform::RegValue value;
  value.name = name;
  value.type = platform::RegType::String;
  value.text = text;
  return value;
}

platform::RegValue DwordValue(const char* name, uint32_t number) {
  platform::RegValue value;
  value.name = name;
  value.type = platform::RegType::Dword;
  value.dword = number;
  return value;
}

// Builds the value part of a message, e.g. DevIpAddr "1.2.3".
std::string Quoted(const char* entry, const std::string& text) { return std::string(entry) + " \"" + text + "\""; }

}  // namespace

std::string ComName(int n) { return "COM" + std::to_string(n); }

std::string PortSection(int n) { return std::string(kPortsSection) + "\\" + ComName(n); }

bool IsDeviceIpAddress(const std::string& text) {
  // The port number 0 plays no part; only the parsed address is checked, and text that ParseIpv4
  // cannot read fails at once.
  const auto address = platform::SocketAddress::ParseIpv4(text, 0);
  if (!address) return false;
  const uint32_t host = address->ipv4();
  return host != 0 && host != kLimitedBroadcast && (host & kMulticastMask) != kMulticastPrefix;
}

bool IsTcpPortText(const std::string& text) {
  // The length and all-digit tests come first, so stoul never sees a sign, a space or a number big
  // enough to overflow. For example, "65536" passes these tests but fails the range check below,
  // and "0" fails it too.
  if (text.empty() || text.size() > kMaxTcpPortDigits ||
      !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
    return false;
  const unsigned long port = std::stoul(text);
  return port >= 1 && port <= kLastTcpPort;
}

bool IsHardwareAddressText(const std::string& text) {
  // Exactly twelve digits of either case with no separators: "00A0c9123456" passes,
  // "00-A0-C9-12-34-56" fails.
  return text.size() == kHardwareAddressDigits &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

bool WriteDefinition(platform::Profile& profile, int n, const VirtualPortDef& definition) {
  // One write, so that a kill or a failure never leaves half a definition.
  return profile.WriteProfileValues(PortSection(n),
                                    {StringValue(kDevHwAddr, definition.hardware_address),
                                     StringValue(kDevIpAddr, definition.ip_address),
                                     StringValue(kDevTcpPrt, definition.tcp_port),
                                     DwordValue(kComPrtNum, static_cast<uint32_t>(n)),
                                     DwordValue(kDevPrtNum, static_cast<uint32_t>(definition.device_port)),
                                     DwordValue(kPortFlags, definition.flags)});
}

// *problem is written only when an existing section is invalid; on success, or when the port was
// never defined, it keeps what the caller passed in.
std::optional<VirtualPortDef> ReadDefinition(platform::Profile& profile, int n, std::string* problem) {
  const std::string section = PortSection(n);
  std::string found_problem;
  VirtualPortDef definition;
  definition.name = ComName(n);
  // The required values, in order; the first one missing makes the definition invalid.
  for (auto [entry, field] : {std::pair{kDevHwAddr, &definition.hardware_address},
                              std::pair{kDevIpAddr, &definition.ip_address},
                              std::pair{kDevTcpPrt, &definition.tcp_port}}) {
    *field = profile.GetProfileString(section, entry);
    // An empty value counts as missing. The problem is only set when the section exists, so a port
    // with no section gives nullopt silently.
    if (field->empty()) {
      if (problem && profile.SectionExists(section)) *problem = std::string(entry) + " is missing";
      return std::nullopt;
    }
  }
  // Read unsigned, so a negative stored value appears above 255 and is rejected by the range
  // check. A missing DevPrtNum or PortFlags reads as 0, which is valid.
  const uint32_t device_port = profile.GetProfileInt(section, kDevPrtNum, 0);
  definition.device_port = static_cast<int32_t>(device_port);
  definition.flags = profile.GetProfileInt(section, kPortFlags, 0);
  // Hand-edited values out of their ranges would connect somewhere else.
  if (!IsHardwareAddressText(definition.hardware_address))
    found_problem = Quoted(kDevHwAddr, definition.hardware_address) + " is not 12 hexadecimal digits";
  else if (!IsDeviceIpAddress(definition.ip_address))
    found_problem = Quoted(kDevIpAddr, definition.ip_address) + " is not the IPv4 address of a device";
  else if (!IsTcpPortText(definition.tcp_port))
    found_problem = Quoted(kDevTcpPrt, definition.tcp_port) + " is not a TCP port from 1 to 65535";
  else if (device_port > kLastDevicePort)
    found_problem = std::string(kDevPrtNum) + " " + std::to_string(device_port) + " is not from 0 to 255";
  if (found_problem.empty()) return definition;
  if (problem) *problem = found_problem;
  return std::nullopt;
}

std::optional<VirtualPortDef> LoadDefinition(platform::Profile& profile, int n) {
  std::string problem;
  auto definition = ReadDefinition(profile, n, &problem);
  // Only a section that exists is deleted, so a port that was never defined leaves the profile
  // untouched. PrintableText keeps hand-edited values readable on the console.
  if (!definition && profile.SectionExists(PortSection(n))) {
    std::fprintf(stderr, "corvane: deleting the stored definition of %s: %s\n", ComName(n).c_str(),
                 platform::PrintableText(problem).c_str());
    profile.DeleteProfileKey(PortSection(n));
  }
  return definition;
}

bool DeleteDefinition(platform::Profile& profile, int n) {
  const std::string section = PortSection(n);
  // True when no section exists; otherwise the delete's own result.
  return !profile.SectionExists(section) || profile.DeleteProfileKey(section);
}

}  // namespace ports
