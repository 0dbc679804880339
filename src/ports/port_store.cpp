#include "ports/port_store.h"

#include <utility>

namespace ports {
namespace {

constexpr char kPortsSection[] = "Ports";
constexpr char kDevHwAddr[] = "DevHwAddr";
constexpr char kDevIpAddr[] = "DevIpAddr";
constexpr char kDevTcpPrt[] = "DevTcpPrt";
constexpr char kComPrtNum[] = "ComPrtNum";  // written for other readers; the key name gives the number
constexpr char kDevPrtNum[] = "DevPrtNum";
constexpr char kPortFlags[] = "PortFlags";

}  // namespace

std::string ComName(int n) { return "COM" + std::to_string(n); }

std::string PortSection(int n) { return std::string(kPortsSection) + "\\" + ComName(n); }

void WriteDefinition(platform::Profile& profile, int n, const VirtualPortDef& definition) {
  const std::string section = PortSection(n);
  profile.WriteProfileString(section, kDevHwAddr, definition.hardware_address);
  profile.WriteProfileString(section, kDevIpAddr, definition.ip_address);
  profile.WriteProfileString(section, kDevTcpPrt, definition.tcp_port);
  profile.WriteProfileInt(section, kComPrtNum, static_cast<uint32_t>(n));
  profile.WriteProfileInt(section, kDevPrtNum, static_cast<uint32_t>(definition.device_port));
  profile.WriteProfileInt(section, kPortFlags, definition.flags);
}

std::optional<VirtualPortDef> ReadDefinition(platform::Profile& profile, int n) {
  const std::string section = PortSection(n);
  VirtualPortDef definition;
  definition.name = ComName(n);
  // The required values, in order; the first one missing makes the definition invalid.
  for (auto [entry, field] : {std::pair{kDevHwAddr, &definition.hardware_address},
                              std::pair{kDevIpAddr, &definition.ip_address},
                              std::pair{kDevTcpPrt, &definition.tcp_port}}) {
    *field = profile.GetProfileString(section, entry);
    if (field->empty()) return std::nullopt;
  }
  definition.device_port = static_cast<int32_t>(profile.GetProfileInt(section, kDevPrtNum, 0));
  definition.flags = profile.GetProfileInt(section, kPortFlags, 0);
  return definition;
}

void DeleteDefinition(platform::Profile& profile, int n) {
  const std::string section = PortSection(n);
  if (profile.SectionExists(section)) profile.DeleteProfileKey(section);
}

}  // namespace ports
