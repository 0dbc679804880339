#pragma once
// The process-wide integers read at start-up and changed by the Options sheet,
// and the table of vendor tags with the OID roots of their SNMP objects.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/profile.h"

namespace app {

struct AppSettings {
  uint32_t get_timeout = 500;       // Timeouts\GetTimeout, hundredths of a second
  uint32_t set_timeout = 500;       // Timeouts\SetTimeout, hundredths of a second
  uint32_t reset_timeout = 40;      // Timeouts\ResetTimeout, seconds
  uint32_t snmp_retry = 3;          // Timeouts\SnmpRetry
  uint32_t broadcast = 3000;        // Timeouts\Broadcast, milliseconds to wait for further replies
  uint32_t max_broadcast = 10;      // Timeouts\MaxBroadcast
  uint32_t warning_mask = 0x23E1;   // General\Icons\Warning
  uint32_t error_mask = 0x30000;    // General\Icons\Error
  uint32_t set_app_icon = 0;        // General\Icons\SetAppIcon
  uint32_t discovery_port = 4201;   // Access\IP\DiscoveryPort (read late in start-up)
};

// Sections and value names of the settings above.
inline constexpr char kSectionGeneral[] = "General";
inline constexpr char kSectionTimeouts[] = "Timeouts";
inline constexpr char kSectionIcons[] = "General\\Icons";
inline constexpr char kSectionAccessIp[] = "Access\\IP";
inline constexpr char kSectionOem[] = "OEM";
inline constexpr char kValueDiscoveryPort[] = "DiscoveryPort";
inline constexpr uint32_t kDefaultDiscoveryPort = 4201;

// Reads every setting but DiscoveryPort, which start-up reads after the views.
AppSettings LoadAppSettings(platform::Profile& profile);
uint32_t LoadDiscoveryPort(platform::Profile& profile);

struct VendorRow {
  std::string tag;       // at most 4 characters from the registry
  std::string oid_root;  // dotted
};

class VendorTable {
 public:
  static constexpr size_t kMaxRows = 8;
  // Row 0 is the program's own tag; then the values of "OEM" in stored order
  // (names of up to 4 characters, data of up to 49); then the extra vendor
  // tag unless that is "*" or the table is full. Reads only.
  static VendorTable Load(platform::Profile& profile);

  const std::vector<VendorRow>& rows() const { return rows_; }
  // The OID root of the first row whose tag equals `tag` exactly; null if none.
  const std::string* Find(const std::string& tag) const;

 private:
  std::vector<VendorRow> rows_;
};

// Writes the default "VirtualPortView" when its Columns value is empty.
void WriteDefaultVirtualPortView(platform::Profile& profile);

}  // namespace app
