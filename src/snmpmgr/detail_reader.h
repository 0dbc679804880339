#pragma once
// The details of many devices read at once: every device's two Gets are in
// flight together (up to a bound) over one library session, so a search with
// details takes about one time-out with its retries however many devices are
// silent, instead of one time-out per silent device. Each request is matched
// to its device by request id and source address.
//
// A request holds library objects only while it is being sent; the session
// is the one object held throughout, so the number in flight is not bounded
// by the library's handle table.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "platform/message_wait.h"
#include "snmpmgr/device_queries.h"
#include "snmpmgr/result_codes.h"

namespace snmpmgr {

struct DetailJob {
  DeviceQueryTarget target;
  DeviceDetails details;
  int result = kSnmpOk;  // the layer's code once read (ReadDeviceDetails' codes)
};

struct DetailOptions {
  uint32_t timeout = 500;  // hundredths of a second per attempt (GetTimeout)
  uint32_t retries = 2;
  size_t max_in_flight = 256;
};

// Reads every job's details; `done` (may be empty) runs on the calling thread
// as each job ends. 0, kCancelled when the wait was cancelled (jobs not ended
// get kCancelled), or kNoStatusWindow when no session could be opened.
int ReadDetails(std::span<DetailJob> jobs, platform::MessageWait& wait, const DetailOptions& options,
                const VendorRootLookup& vendors, const std::function<void(DetailJob&)>& done = {});

}  // namespace snmpmgr
