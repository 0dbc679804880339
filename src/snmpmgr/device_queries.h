#pragma once
// The two queries on a device found by discovery: CheckCommunities, which lets
// the user correct the communities held for a device when they differ from
// the ones the device reported, and ReadDeviceDetails, which reads the
// firmware version, the location and the two per-port texts.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/message_wait.h"
#include "platform/prompt.h"
#include "snmpmgr/access_list.h"
#include "snmpmgr/vendor_root.h"

namespace snmpmgr {

// CheckCommunities' results besides the cancel (2).
inline constexpr int kCommunitiesAccepted = 1;
inline constexpr int kReadOnlyAccess = 1001;
inline constexpr int kCommunitiesCancelled = 2;

// What the device itself reported in discovery.
struct ReportedCommunities {
  std::string get;
  std::string set;
};

// Asks (through `prompt`) for the Get community while it differs from the
// device's, then, unless the entry has no Set community, for the Set
// community while it differs (Ignore: read-only access). Accepted values are
// stored in `entry`.
int CheckCommunities(const ReportedCommunities& device, AccessEntry& entry, platform::Prompt& prompt);

// A discovered device as the details query needs it.
struct DeviceQueryTarget {
  uint16_t address_kind = kAddressIp;
  std::string address;
  std::string vendor_tag;
  std::string get_community;  // as the device reported it
  size_t port_count = 0;
};

struct PortDetails {
  std::string printer_id;  // the port's second text (the "Printer ID" column)
  std::string port_text;   // the port's third text
};

struct DeviceDetails {
  std::string firmware;  // 14 characters at most
  std::string location;  // 64 at most
  std::vector<PortDetails> ports;
};

// A device record holds six ports: the query asks for no more.
inline constexpr size_t kMaxDetailPorts = 6;
inline constexpr size_t kMaxFirmwareText = 14;
inline constexpr size_t kMaxLocationText = 64;
inline constexpr size_t kMaxPortText = 30;

// Two Gets: the firmware version; then per port its third and second text
// (A(1), B(1), A(2), B(2), ...) and sysLocation.0. Waits in `wait` with
// `get_timeout` hundredths of a second per attempt. 0 or the failing
// request's code (kCancelled when the wait was cancelled); after a failed
// firmware request nothing is filled in.
int ReadDeviceDetails(const DeviceQueryTarget& device, platform::MessageWait& wait, uint32_t get_timeout,
                      const VendorRootLookup& vendors, DeviceDetails& details);

}  // namespace snmpmgr
