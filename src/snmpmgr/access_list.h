#pragma once
// The addressing and communities of devices: AccessEntry (one device or name
// pattern) and CAccessList (the entries of one address family, entry 0 being
// "<Default>", kept in a section of the application key: "Access\IP",
// "Access\NW" or "Access\COM").

#include <cstdint>
#include <string>
#include <vector>

#include "platform/message_wait.h"
#include "platform/profile.h"

namespace snmpmgr {

enum AddressKind : uint16_t {
  kAddressSerial = 0,
  kAddressIp = 2,
};

inline constexpr size_t kMaxCommunity = 32;  // characters of a community
inline constexpr size_t kMaxAddressText = 32;

struct AccessEntry {
  uint16_t address_kind = kAddressIp;
  // A dotted IP address, an IPX text or a COM port name for requests; a name
  // or '*' pattern in the community list.
  std::string address;
  std::string get_community;
  std::string set_community;
  // The wait the library's notification goes to and requests wait in.
  platform::MessageWait* status_window = nullptr;
};

struct Communities {
  std::string get;
  std::string set;
};

class CAccessList {
 public:
  static constexpr char kDefaultName[] = "<Default>";
  static constexpr char kDefaultCommunity[] = "mirlet";
  static constexpr uint32_t kDefaultDiscoveryPort = 4201;

  CAccessList();

  // Clears the list and reads it from `section`. Reading the section already
  // loaded does nothing unless `force`.
  void Load(platform::Profile& profile, const std::string& section, bool force = false);
  bool Save(platform::Profile& profile, const std::string& section) const;

  // The communities of the entry named exactly `address`, else of the first
  // entry whose name matches it as a pattern, else of "<Default>".
  Communities FindCommunities(const std::string& address) const;
  void AddOrReplace(const std::string& name, const std::string& get, const std::string& set);
  // Never removes entry 0. False when there is no such entry.
  bool Remove(const std::string& name);

  const std::vector<AccessEntry>& entries() const { return entries_; }
  uint32_t discovery_port() const { return discovery_port_; }
  void set_discovery_port(uint32_t port) { discovery_port_ = port; }

 private:
  std::vector<AccessEntry> entries_;
  uint32_t discovery_port_ = kDefaultDiscoveryPort;
  std::string loaded_section_;
};

}  // namespace snmpmgr
