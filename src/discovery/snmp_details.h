#pragma once
// The detail reader of a search whose view shows the firmware, location or a
// per-port SNMP column: the new records of each exchange are read together
// over SNMP (see snmpmgr/detail_reader.h), every device's requests in flight
// at once, and filled in before they are posted. A cancel of the search's
// wait stops the reads with kDetailsCancelled.

#include <cstdint>

#include "discovery/discovery_search.h"
#include "snmpmgr/vendor_root.h"

namespace discovery {

// `get_timeout`: the GetTimeout setting, hundredths of a second per attempt.
DiscoverySearch::DetailReader MakeSnmpDetailReader(uint32_t get_timeout, snmpmgr::VendorRootLookup vendors);

}  // namespace discovery
