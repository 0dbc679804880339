/*
 * Reads the start-up integers, the discovery port and the vendor table from a Profile, and writes
 * the default "VirtualPortView" on first use. Each read passes the struct's or constant's initial
 * value to GetProfileInt, so a value missing from the settings file keeps that value.
 * VendorTable::Load builds its rows from resource strings placed around the enumerated "OEM"
 * values, and Find scans the rows in that order.
 */
#include "app/app_settings.h"

#include "res/string_table.h"

namespace app {
namespace {

constexpr size_t kOemNameBuffer = 5;   // so names of at most 4 characters
constexpr size_t kOemDataBuffer = 50;  // so OID roots of at most 49 characters

constexpr char kVirtualPortViewSection[] = "Views\\VirtualPortView";
constexpr char kValueColumns[] = "Columns";
constexpr char kValueSort[] = "Sort";
constexpr char kDefaultColumns[] = "System Name,IP Address,H/W Address,Serial #,Port Name,Port #,Virtual Port";
constexpr char kDefaultSort[] = ">IP Address";
constexpr uint32_t kViewTypeTcpIp = 6;
constexpr uint32_t kVirtualPortViewIcons = 16;

}  // namespace

AppSettings LoadAppSettings(platform::Profile& profile) {
  AppSettings s;
  // Each field's initial value is the fallback: with no Timeouts\GetTimeout stored, get_timeout
  // stays 500.
  s.get_timeout = profile.GetProfileInt(kSectionTimeouts, "GetTimeout", s.get_timeout);
  s.set_timeout = profile.GetProfileInt(kSectionTimeouts, "SetTimeout", s.set_timeout);
  s.reset_timeout = profile.GetProfileInt(kSectionTimeouts, "ResetTimeout", s.reset_timeout);
  s.snmp_retry = profile.GetProfileInt(kSectionTimeouts, "SnmpRetry", s.snmp_retry);
  s.broadcast = profile.GetProfileInt(kSectionTimeouts, "Broadcast", s.broadcast);
  s.max_broadcast = profile.GetProfileInt(kSectionTimeouts, "MaxBroadcast", s.max_broadcast);
  s.warning_mask = profile.GetProfileInt(kSectionIcons, "Warning", s.warning_mask);
  s.error_mask = profile.GetProfileInt(kSectionIcons, "Error", s.error_mask);
  s.set_app_icon = profile.GetProfileInt(kSectionIcons, "SetAppIcon", s.set_app_icon);
  return s;
}

uint32_t LoadDiscoveryPort(platform::Profile& profile) {
  return profile.GetProfileInt(kSectionAccessIp, kValueDiscoveryPort, kDefaultDiscoveryPort);
}

VendorTable VendorTable::Load(platform::Profile& profile) {
  VendorTable table;
  const std::string extra_oid = res::LoadText(res::kIdsExtraVendorOid);
  // Row 0 pairs the program's own tag with the extra vendor OID, the same root that the extra tag
  // gets at the end.
  table.rows_.push_back({res::LoadText(res::kIdsOwnVendorTag), extra_oid});
  const std::string oem_key = profile.SectionPath(kSectionOem);  // reading creates nothing
  for (const auto& value : profile.registry().EnumValues(oem_key)) {
    // The count is checked before the filters, so once 8 rows exist the remaining values are not
    // examined. Because row 0 is always present, at most 7 OEM values get in.
    if (table.rows_.size() >= kMaxRows) break;
    // Names and data that would not fit the readers' buffers are skipped.
    if (value.type != platform::RegType::String || value.name.size() >= kOemNameBuffer ||
        value.text.size() >= kOemDataBuffer)
      continue;
    table.rows_.push_back({value.name, value.text});
  }
  const std::string extra_tag = res::LoadText(res::kIdsExtraVendorTag);
  // The extra tag is added only if a slot is left. With 7 OEM values accepted, the table already
  // holds 8 rows and the extra tag is dropped.
  if (extra_tag != "*" && table.rows_.size() < kMaxRows) table.rows_.push_back({extra_tag, extra_oid});
  return table;
}

const std::string* VendorTable::Find(const std::string& tag) const {
  for (const auto& row : rows_)
    if (row.tag == tag) return &row.oid_root;
  return nullptr;
}

void WriteDefaultVirtualPortView(platform::Profile& profile) {
  // A non-empty Columns value means the view is already stored, so Sort, type and icons are left
  // untouched as well.
  if (!profile.GetProfileString(kVirtualPortViewSection, kValueColumns).empty()) return;
  profile.WriteProfileString(kVirtualPortViewSection, kValueColumns, kDefaultColumns);
  profile.WriteProfileString(kVirtualPortViewSection, kValueSort, kDefaultSort);
  profile.WriteProfileInt(kVirtualPortViewSection, res::LoadText(res::kIdsTypeValue), kViewTypeTcpIp);
  profile.WriteProfileInt(kVirtualPortViewSection, res::LoadText(res::kIdsIconsValue), kVirtualPortViewIcons);
}

}  // namespace app
