#pragma once
// How a search is set up from the stored settings, shared by the main
// window's views and `corvane discover`: both honour the same time-outs,
// status masks and vendor tags.

#include "app/app_settings.h"
#include "discovery/discovery_search.h"
#include "platform/profile.h"

namespace app {

// The discovery port, the broadcast wait, the pass limit, the status masks
// and the vendor tags from the settings. The destination of "search the
// local network" stays the limited broadcast; callers that must stay on
// loopback set it themselves.
discovery::SearchSettings StoredSearchSettings(platform::Profile& profile, const AppSettings& settings,
                                               const VendorTable& vendors);

// Lets `search` read device details over SNMP (firmware, location, port
// texts) when its plan asks for them. `vendors` must outlive the search.
void InstallDetailReader(discovery::DiscoverySearch& search, const AppSettings& settings,
                         const VendorTable& vendors);

}  // namespace app
