/*
 * Fills discovery search settings from the profile and the stored settings, and attaches an SNMP
 * detail reader whose vendor lookups go through the given table. The string table's primary vendor
 * tag comes first in vendor_tags, followed by each table row's tag in row order.
 */
#include "app/search_setup.h"

#include "discovery/snmp_details.h"
#include "res/string_table.h"

namespace app {

discovery::SearchSettings StoredSearchSettings(platform::Profile& profile, const AppSettings& settings,
                                               const VendorTable& vendors) {
  discovery::SearchSettings search;
  search.port = static_cast<uint16_t>(LoadDiscoveryPort(profile));
  search.broadcast_wait_ms = settings.broadcast;
  search.max_passes = settings.max_broadcast;
  search.masks = {settings.warning_mask, settings.error_mask};
  search.vendor_tags.push_back(res::LoadText(res::kIdsPrimaryVendorTag));
  for (const auto& row : vendors.rows()) search.vendor_tags.push_back(row.tag);
  return search;
}

void InstallDetailReader(discovery::DiscoverySearch& search, const AppSettings& settings,
                         const VendorTable& vendors) {
  search.SetDetailReader(discovery::MakeSnmpDetailReader(
      settings.get_timeout, [&vendors](const std::string& tag) { return vendors.Find(tag); }));
}

}  // namespace app
