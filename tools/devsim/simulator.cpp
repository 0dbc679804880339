/*
 * Coordinates the simulated devices. It builds one DeviceNode per device with discovery and SNMP
 * callbacks, powers them on in Start, and keeps shared UDP listeners on broadcast and multicast
 * addresses that only receive. Discovery datagrams from a device's own socket or from a shared
 * listener go through Dispatch. Dispatch answers a discover request from each powered candidate
 * not excluded, or moves the first powered candidate whose hardware tail matches an assignment
 * request. A move changes broadcast addresses, so it ends with RefreshListeners. Outside a private
 * network every device and listener address must be loopback.
 */
#include "simulator.h"

#include <sys/socket.h>

#include <cstdio>

#include "net_util.h"
#include "snmp_agent.h"

namespace devsim {
namespace {
// All ones serves both as the limited broadcast address and as the mask value of a single-host
// device.
constexpr uint32_t kLimitedBroadcast = 0xFFFFFFFF;
// A random draw modulo 100 gives 0 to 99, which is compared with the drop percentage.
constexpr int kPercent = 100;
}  // namespace

Simulator::Simulator(platform::EventLoop& loop, SimOptions options, std::vector<SimDevice> devices)
    : loop_(loop), options_(std::move(options)), random_(options_.seed) {
  // The SNMP agent's reset request finds the node by the device's name.
  snmp_ = std::make_unique<SnmpAgent>(options_.oidRoot, [this](SimDevice& device, std::optional<uint32_t> address) {
    if (DeviceNode* node = Find(device.name)) ResetDevice(*node, address);
  });
  for (SimDevice& device : devices)
    nodes_.push_back(std::make_unique<DeviceNode>(
        loop_, std::move(device), options_.ports,
        [this](DeviceNode& node, std::span<const uint8_t> data, const sockaddr_in& from) { OnDiscovery(node, data, from); },
        [this](DeviceNode& node, std::span<const uint8_t> data, const sockaddr_in& from) { OnSnmp(node, data, from); }));
}

// Only the shared listeners are closed here; each DeviceNode handles its own sockets.
Simulator::~Simulator() {
  for (auto& [address, fd] : sharedListeners_) {
    loop_.Unwatch(fd);
    CloseFd(fd);
  }
}

std::string Simulator::CheckAddress(uint32_t address) const {
  // In a private network any address is accepted.
  if (IsLoopback(address) || options_.privateNetwork) return {};
  return FormatAddress(address) + " is not a loopback address (outside a netlab only 127.0.0.0/8 is used)";
}

std::string Simulator::Start() {
  for (auto& node : nodes_) {
    std::string error = CheckAddress(node->Device().address);
    // Stops at the first failing device. Devices already powered on stay on.
    if (error.empty()) error = node->PowerOn();
    if (!error.empty()) return node->Device().name + ": " + error;
  }
  RefreshListeners();
  return {};
}

uint32_t Simulator::BroadcastOf(const SimDevice& device) const { return device.address | ~device.mask; }

// One listener per broadcast address of the devices' subnets, plus the
// limited broadcast and the multicast group inside a private network. They
// only receive; every answer leaves from the answering device's own socket.
void Simulator::RefreshListeners() {
  std::map<uint32_t, bool> wanted;
  for (auto& node : nodes_) {
    uint32_t broadcast = BroadcastOf(node->Device());
    // A device with a short mask must not make the simulator listen beyond
    // loopback outside a netlab.
    if (node->Device().mask != kLimitedBroadcast && CheckAddress(broadcast).empty()) wanted[broadcast] = true;
  }
  if (options_.privateNetwork) {
    wanted[kLimitedBroadcast] = true;
    wanted[kMulticastGroup] = true;
  }
  // Unwanted listeners are closed before new ones open. map::erase returns the next iterator.
  for (auto it = sharedListeners_.begin(); it != sharedListeners_.end();) {
    if (wanted.count(it->first)) {
      ++it;
      continue;
    }
    loop_.Unwatch(it->second);
    CloseFd(it->second);
    it = sharedListeners_.erase(it);
  }
  for (const auto& [address, unused] : wanted) {
    if (sharedListeners_.count(address)) continue;
    std::string error;
    int fd = OpenUdpSocket(address, options_.ports.discovery, error);
    if (fd < 0) {
      // A listener that fails is reported and skipped. It stays absent from the map, so the next
      // refresh tries again.
      std::fprintf(stderr, "corvane-devsim: %s\n", error.c_str());
      continue;
    }
    if (address == kMulticastGroup) {
      ip_mreq membership{};
      membership.imr_multiaddr.s_addr = htonl(kMulticastGroup);
      // Joining the group lets the socket bound to the multicast address receive datagrams sent to
      // it.
      setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership);
    }
    sharedListeners_[address] = fd;
    // fd and address are captured by value. One event drains every queued datagram.
    loop_.Watch(fd, platform::kEventIn, [this, fd, address](uint32_t) {
      std::vector<uint8_t> buffer;
      sockaddr_in from{};
      while (ReceiveDatagram(fd, buffer, from)) OnSharedDiscovery(address, buffer, from);
    });
  }
}

void Simulator::OnDiscovery(DeviceNode& node, std::span<const uint8_t> datagram, const sockaddr_in& from) {
  Dispatch({&node}, datagram, from);
}

void Simulator::OnSnmp(DeviceNode& node, std::span<const uint8_t> datagram, const sockaddr_in& from) {
  // A powered-off device ignores SNMP.
  if (!node.Powered()) return;
  auto reply = snmp_->Handle(node.Device(), node.Uptime(), datagram);
  if (!reply) return;
  const auto delay = std::chrono::milliseconds(node.Device().snmpFaults.delayMs);
  if (delay.count() == 0) {
    node.SendSnmp(*reply, from);
    return;
  }
  // The reply moves into the deferred callback. Power is checked again because the device may be
  // switched off during the delay.
  loop_.After(delay, [&node, reply = std::move(*reply), from] {
    if (node.Powered()) node.SendSnmp(reply, from);
  });
}

void Simulator::OnSharedDiscovery(uint32_t listenAddress, std::span<const uint8_t> datagram, const sockaddr_in& from) {
  std::vector<DeviceNode*> candidates;
  // Limited broadcast and multicast reach every device; a subnet broadcast reaches only devices
  // whose broadcast address matches.
  bool everyone = listenAddress == kLimitedBroadcast || listenAddress == kMulticastGroup;
  for (auto& node : nodes_)
    if (everyone || BroadcastOf(node->Device()) == listenAddress) candidates.push_back(node.get());
  Dispatch(candidates, datagram, from);
}

void Simulator::Dispatch(const std::vector<DeviceNode*>& candidates, std::span<const uint8_t> datagram,
                         const sockaddr_in& from) {
  auto request = ParseRequest(datagram);
  // Datagrams that do not parse are dropped.
  if (!request) return;
  if (auto* discover = std::get_if<DiscoverRequest>(&*request)) {
    for (DeviceNode* node : candidates)
      if (node->Powered() && !IsExcluded(*discover, node->Device().hwAddress)) Answer(*node, from);
    return;
  }
  const auto& assign = std::get<AssignRequest>(*request);
  for (DeviceNode* node : candidates) {
    // The return after the first match ends the loop even when the move fails, so at most one
    // device moves.
    if (!node->Powered() || HardwareTail(node->Device().hwAddress) != assign.tail) continue;
    std::string error = MoveDevice(*node, assign.address);
    if (!error.empty()) std::fprintf(stderr, "corvane-devsim: assignment refused: %s\n", error.c_str());
    return;
  }
}

void Simulator::Answer(DeviceNode& node, const sockaddr_in& from) {
  // Example: dropPercent_ 30 drops draws 0 to 29 out of 0 to 99, about 30 answers in 100.
  if (dropPercent_ > 0 && static_cast<int>(random_() % kPercent) < dropPercent_) return;
  std::vector<uint8_t> reply = BuildReply(node.Device());
  if (delay_.count() == 0) {
    node.SendDiscovery(reply, from);
    return;
  }
  loop_.After(delay_, [&node, reply = std::move(reply), from] {
    if (node.Powered()) node.SendDiscovery(reply, from);
  });
}

std::string Simulator::MoveDevice(DeviceNode& node, uint32_t address) {
  std::string error = CheckAddress(address);
  if (!error.empty()) return error;
  // The address must be free among the other devices; the node's own current address is allowed.
  for (auto& other : nodes_)
    if (other.get() != &node && other->Device().address == address) return FormatAddress(address) + " is in use";
  bool powered = node.Powered();
  // The device powers off before its address changes and powers on again at the new address only
  // if it was on.
  node.PowerOff();
  node.Device().address = address;
  if (powered) error = node.PowerOn();
  // Runs even when PowerOn fails, because the device's broadcast address may have changed anyway.
  RefreshListeners();
  return error;
}

// A reset makes the device silent for a while, as a rebooting device is, and
// brings it back at the address it was given over SNMP, if any.
void Simulator::ResetDevice(DeviceNode& node, std::optional<uint32_t> address) {
  node.GoSilent();
  // PowerOff runs from a zero-delay callback, not inside the SNMP handling that led here.
  loop_.After(std::chrono::milliseconds(0), [this, &node] { node.PowerOff(); });
  loop_.After(options_.resetSilence, [this, &node, address] {
    // An address refused after the silence is reported, and the device comes back at its old
    // address.
    std::string error = address ? MoveDevice(node, *address) : std::string();
    if (!error.empty()) std::fprintf(stderr, "corvane-devsim: address after reset: %s\n", error.c_str());
    node.PowerOn();
  });
}

DeviceNode* Simulator::Find(const std::string& nameOrAddress) {
  uint32_t address = 0;
  // A string that parses as an address matches by address as well as by name; the first matching
  // node wins.
  bool isAddress = ParseAddress(nameOrAddress, address);
  for (auto& node : nodes_)
    if (node->Device().name == nameOrAddress || (isAddress && node->Device().address == address)) return node.get();
  return nullptr;
}

}  // namespace devsim
