#pragma once
// The MIB groups the program builds, each with its members in a fixed order.
// `root` is the current vendor OID root of the device.

#include <cstdint>
#include <string>
#include <vector>

#include "snmpmgr/mib_group.h"

namespace snmpmgr {

// sysDescr.0, sysObjectID.0, sysUpTime.0, sysContact.0, sysName.0, sysLocation.0.
class CSystemGroup : public CMibGroup {
 public:
  enum Member : size_t { kDescr, kObjectId, kUpTime, kContact, kName, kLocation };
  explicit CSystemGroup(const std::string& root);
};

// Status and three command words; setting kCommand to kResetCommand resets the device.
class CCommandGroup : public CMibGroup {
 public:
  enum Member : size_t { kStatus, kCommand, kCommand2, kCommand3 };
  static constexpr int32_t kResetCommand = 2;
  explicit CCommandGroup(const std::string& root);

 protected:
  int StatusMember(int) const override { return kStatus; }
};

// Per port i (from 1): its name, then its state.
class CPortNamesGroup : public CMibGroup {
 public:
  CPortNamesGroup(const std::string& root, size_t port_count);
  static size_t NameMember(size_t port) { return 2 * (port - 1); }
  static size_t StateMember(size_t port) { return 2 * (port - 1) + 1; }
};

// Identity status, the number of ports, the server name.
class CIdentityGroup : public CMibGroup {
 public:
  enum Member : size_t { kStatus, kPortCount, kServerName };
  explicit CIdentityGroup(const std::string& root);

 protected:
  int StatusMember(int) const override { return kStatus; }
};

// The output ports word, then one member per protocol the device offers.
class CProtocolsGroup : public CMibGroup {
 public:
  // Protocol kinds as the device reports them; 4 and 7 share one variable.
  CProtocolsGroup(const std::string& root, const std::vector<int>& protocol_kinds);
};

// Status, address, gateway; the subnet mask is held apart (not a member).
class CNetworkGroup : public CMibGroup {
 public:
  enum Member : size_t { kStatus, kAddress, kGateway };
  explicit CNetworkGroup(const std::string& root);
  CSnmpVarBind& subnet_mask() { return subnet_mask_; }

 protected:
  int StatusMember(int) const override { return kStatus; }

 private:
  CSnmpVarBind subnet_mask_;
};

// The address mode and its status.
class CAddressModeGroup : public CMibGroup {
 public:
  enum Member : size_t { kMode, kStatus };
  explicit CAddressModeGroup(const std::string& root);

 protected:
  int StatusMember(int) const override { return kStatus; }
};

}  // namespace snmpmgr
