#include "discovery/snmp_details.h"

#include <algorithm>

#include "snmpmgr/detail_reader.h"

namespace discovery {
namespace {

// How often a detail read looks at the search's cancel while it waits.
constexpr uint32_t kCancelPollMs = 50;

// The library's notices go to a queue of their own (the search's wait watches
// its socket's notice); the search's cancel and texts are passed through.
class DetailWait final : public platform::MessageWait {
 public:
  explicit DetailWait(SearchWait& search) : search_(search) {}
  bool Post(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
    return notices_.Post(message, wParam, lParam);
  }
  int WaitForMessage(uint32_t message, uint32_t timeout_ms) override {
    for (;;) {
      if (search_.cancelled()) return kWaitCancelled;
      const uint32_t slice = std::min(timeout_ms, kCancelPollMs);
      const int outcome = notices_.WaitForMessage(message, slice);
      if (outcome != kWaitTimedOut || slice == timeout_ms) return outcome;
      timeout_ms -= slice;
    }
  }
  void SetText(uint32_t string_id, bool) override { search_.SetText(string_id); }

 private:
  SearchWait& search_;
  platform::QueueWait notices_;
};

snmpmgr::DetailJob JobOf(const devices::DeviceRecord& record) {
  snmpmgr::DetailJob job;
  job.target.address = record.ip_address;
  job.target.vendor_tag = record.vendor;
  job.target.get_community = record.read_community;
  job.target.port_count = static_cast<size_t>(std::max(record.port_count, 0));
  return job;
}

devices::DetailUpdate UpdateOf(const devices::DeviceRecord& record, const snmpmgr::DeviceDetails& details) {
  devices::DetailUpdate update{record.hw_address, details.firmware, details.location, {}};
  for (const snmpmgr::PortDetails& port : details.ports) update.ports.push_back({port.printer_id, port.port_text});
  return update;
}

}  // namespace

DiscoverySearch::DetailReader MakeSnmpDetailReader(uint32_t get_timeout, snmpmgr::VendorRootLookup vendors) {
  return [get_timeout, vendors = std::move(vendors)](const std::vector<devices::DeviceRecord>& devices,
                                                     SearchWait& wait, const DiscoverySearch::DetailsArrived& arrived) {
    std::vector<snmpmgr::DetailJob> jobs;
    for (const devices::DeviceRecord& record : devices) jobs.push_back(JobOf(record));
    DetailWait detail_wait(wait);
    snmpmgr::DetailOptions options;
    options.timeout = get_timeout;
    // What was read before a failure is handed on too (the firmware of a
    // device whose second request failed).
    snmpmgr::ReadDetails(jobs, detail_wait, options, vendors, [&](snmpmgr::DetailJob& job) {
      const snmpmgr::DeviceDetails& details = job.details;
      if (job.result == snmpmgr::kCancelled ||
          (details.firmware.empty() && details.location.empty() && details.ports.empty()))
        return;
      arrived(UpdateOf(devices[static_cast<size_t>(&job - jobs.data())], details));
    });
  };
}

}  // namespace discovery
