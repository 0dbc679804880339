/*
 * Builds the device's MIB groups. Groups with fixed members pass a table of string-table ids, and
 * the indexes left out of configuration files, to the CMibGroup constructor. The port-names and
 * protocols groups add members one by one with AddMember once the base is built. Each table's
 * order is the member order, so it must match the class's Member enum, because getters and setters
 * address members by those indexes.
 */
#include "snmpmgr/mib_groups.h"

#include "res/string_ids.h"
#include "snmpmgr/vendor_root.h"

namespace snmpmgr {
namespace {

constexpr uint32_t kSystemIds[] = {res::kIdsOidSysDescr,   res::kIdsOidSysObjectId, res::kIdsOidSysUpTime,
                                   res::kIdsOidSysContact, res::kIdsOidSysName,     res::kIdsOidSysLocation};
constexpr uint32_t kCommandIds[] = {res::kIdsOidCommandStatus, res::kIdsOidCommand, res::kIdsOidCommand2,
                                    res::kIdsOidCommand3};
constexpr uint32_t kIdentityIds[] = {res::kIdsOidIdentityStatus, res::kIdsOidPortCount, res::kIdsOidServerName};
constexpr uint32_t kNetworkIds[] = {res::kIdsOidNetworkStatus, res::kIdsOidIpAddress, res::kIdsOidGateway};
constexpr uint32_t kAddressModeIds[] = {res::kIdsOidAddressMode, res::kIdsOidAddressModeStatus};
constexpr uint32_t kOutputPortsIds[] = {res::kIdsOidOutputPorts};

// The variable of each protocol kind (0 for kinds without one).
uint32_t ProtocolOidId(int kind) {
  switch (kind) {
    case 1: return res::kIdsOidProtocol1;
    case 2: return res::kIdsOidProtocol2;
    case 3: return res::kIdsOidProtocol3;
    // Kinds 4 and 7 return one variable, so a device reporting both gets that member twice.
    case 4:
    case 7: return res::kIdsOidProtocol4;
    case 5: return res::kIdsOidProtocol5;
    // Unknown kinds give 0, and the constructor adds no member for them, so the group can have
    // fewer members than kinds.
    default: return 0;
  }
}

}  // namespace

// Description, object id and up-time are left out of configuration files, so a save writes only
// contact, name and location.
CSystemGroup::CSystemGroup(const std::string& root) : CMibGroup(root, kSystemIds, {kDescr, kObjectId, kUpTime}) {}

CCommandGroup::CCommandGroup(const std::string& root) : CMibGroup(root, kCommandIds, {}) {}

CPortNamesGroup::CPortNamesGroup(const std::string& root, size_t port_count) : CMibGroup(root, {}, {}) {
  // Ports count from 1, and each port adds its name and then its state. Port 3 therefore gives
  // members 4 and 5, as NameMember and StateMember compute. A port_count of 0 leaves the group
  // empty.
  for (size_t port = 1; port <= port_count; ++port) {
    AddMember(MemberOid(res::kIdsOidPortName, root) + "." + std::to_string(port));
    AddMember(MemberOid(res::kIdsOidPortState, root) + "." + std::to_string(port));
  }
}

CIdentityGroup::CIdentityGroup(const std::string& root) : CMibGroup(root, kIdentityIds, {kStatus, kPortCount}) {}

CProtocolsGroup::CProtocolsGroup(const std::string& root, const std::vector<int>& protocol_kinds)
    : CMibGroup(root, kOutputPortsIds, {}) {
  for (int kind : protocol_kinds) {
    if (uint32_t id = ProtocolOidId(kind); id != 0) AddMember(MemberOid(id, root));
  }
}

// The subnet mask is built apart from the members, so Refresh and Commit never send it; callers
// reach it through subnet_mask().
CNetworkGroup::CNetworkGroup(const std::string& root)
    : CMibGroup(root, kNetworkIds, {kStatus}), subnet_mask_(MemberOid(res::kIdsOidSubnetMask, root)) {}

CAddressModeGroup::CAddressModeGroup(const std::string& root) : CMibGroup(root, kAddressModeIds, {kStatus}) {}

}  // namespace snmpmgr
