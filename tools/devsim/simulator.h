#pragma once
// The whole simulated LAN of device servers in one event loop: discovery
// listeners shared by the devices, each device's own sockets, the faults and
// the control commands.

#include <netinet/in.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "device_node.h"
#include "discovery_codec.h"
#include "platform/event_loop.h"

namespace devsim {

class SnmpAgent;

struct SimOptions {
  NodePorts ports;
  // Outside a private network namespace only loopback addresses are used and
  // nothing listens for limited broadcasts or multicasts.
  bool privateNetwork = false;
  std::chrono::milliseconds resetSilence{3000};
  uint32_t seed = 1;
  std::string oidRoot;
};

class Simulator {
 public:
  Simulator(platform::EventLoop& loop, SimOptions options, std::vector<SimDevice> devices);
  ~Simulator();

  // Checks every address and powers every device on; empty or the error.
  std::string Start();

  // One control command line; the answer is zero or more report lines and a
  // last line "ok" or "error: reason".
  std::string Execute(const std::string& line);
  bool QuitRequested() const { return quit_; }

 private:
  void OnDiscovery(DeviceNode& node, std::span<const uint8_t> datagram, const sockaddr_in& from);
  void OnSnmp(DeviceNode& node, std::span<const uint8_t> datagram, const sockaddr_in& from);
  void OnSharedDiscovery(uint32_t listenAddress, std::span<const uint8_t> datagram, const sockaddr_in& from);
  void Dispatch(const std::vector<DeviceNode*>& candidates, std::span<const uint8_t> datagram,
                const sockaddr_in& from);
  void Answer(DeviceNode& node, const sockaddr_in& from);
  std::string MoveDevice(DeviceNode& node, uint32_t address);
  void ResetDevice(DeviceNode& node, std::optional<uint32_t> address);
  std::string CheckAddress(uint32_t address) const;
  void RefreshListeners();
  uint32_t BroadcastOf(const SimDevice& device) const;
  DeviceNode* Find(const std::string& nameOrAddress);

  std::string CommandList();
  std::string CommandPorts(DeviceNode& node);

  platform::EventLoop& loop_;
  SimOptions options_;
  std::vector<std::unique_ptr<DeviceNode>> nodes_;
  std::unique_ptr<SnmpAgent> snmp_;
  std::map<uint32_t, int> sharedListeners_;  // broadcast or multicast address -> socket
  std::mt19937 random_;
  int dropPercent_ = 0;
  std::chrono::milliseconds delay_{0};
  bool quit_ = false;
};

}  // namespace devsim
