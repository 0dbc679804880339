#pragma once
// One simulated device at run time: its description, its power, and the
// sockets it answers on at its own address (discovery, SNMP, serial ports).

#include <netinet/in.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "device.h"
#include "platform/event_loop.h"
#include "serial_port_node.h"

namespace devsim {

struct NodePorts {
  uint16_t discovery = 4201;
  uint16_t snmp = 161;
  uint16_t rawBase = 9100;
  uint16_t rfc2217Base = 9200;
  std::string ptyDir;  // empty: serial lines echo
};

class DeviceNode {
 public:
  // A datagram that reached this device's own discovery or SNMP socket.
  using DatagramHandler = std::function<void(DeviceNode&, std::span<const uint8_t>, const sockaddr_in& from)>;

  DeviceNode(platform::EventLoop& loop, SimDevice device, const NodePorts& ports, DatagramHandler onDiscovery,
             DatagramHandler onSnmp);
  ~DeviceNode();
  DeviceNode(const DeviceNode&) = delete;
  DeviceNode& operator=(const DeviceNode&) = delete;

  // Opens every socket at the device's address; empty or the first error.
  std::string PowerOn();
  void PowerOff();
  // Stops answering at once, before the sockets close: a reset takes effect
  // for the datagrams already waiting, as on a device that reboots.
  void GoSilent() { powered_ = false; }
  bool Powered() const { return powered_; }
  std::chrono::milliseconds Uptime() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(platform::EventLoop::Clock::now() - poweredAt_);
  }

  SimDevice& Device() { return device_; }
  const SimDevice& Device() const { return device_; }
  std::size_t PortCount() const { return ports_.size(); }
  SerialPortNode& Port(std::size_t index) { return *ports_[index]; }

  void SendDiscovery(std::span<const uint8_t> datagram, const sockaddr_in& to) const;
  void SendSnmp(std::span<const uint8_t> datagram, const sockaddr_in& to) const;

 private:
  int OpenDatagram(uint16_t port, DatagramHandler& handler, std::string& error);

  platform::EventLoop& loop_;
  SimDevice device_;
  NodePorts portNumbers_;
  DatagramHandler onDiscovery_, onSnmp_;
  bool powered_ = false;
  uint64_t powerCycles_ = 0;
  platform::EventLoop::Clock::time_point poweredAt_ = platform::EventLoop::Clock::now();
  int discoverySocket_ = -1;
  int snmpSocket_ = -1;
  std::vector<std::unique_ptr<SerialPortNode>> ports_;
};

// Receives one datagram from fd; false when nothing was waiting.
bool ReceiveDatagram(int fd, std::vector<uint8_t>& buffer, sockaddr_in& from);

}  // namespace devsim
