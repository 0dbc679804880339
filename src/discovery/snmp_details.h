#pragma once
// The detail reader of a search whose view shows the firmware, location or a
// per-port SNMP column: the devices found are read together over SNMP (see
// snmpmgr/detail_reader.h), many requests in flight at once, and each
// device's details are handed on as soon as they are read. A device that
// gave nothing (silent on SNMP, an error) hands nothing on. A cancel of the
// search's wait stops the reads.

#include <cstdint>

#include "discovery/discovery_search.h"
#include "snmpmgr/vendor_root.h"

namespace discovery {

// `get_timeout`: the GetTimeout setting, hundredths of a second per attempt.
DiscoverySearch::DetailReader MakeSnmpDetailReader(uint32_t get_timeout, snmpmgr::VendorRootLookup vendors);

}  // namespace discovery
