/*
 * Runs one simulated device's network presence on the shared event loop. PowerOn opens a discovery
 * socket, an optional SNMP socket and each serial port at the device's own address, and PowerOff
 * closes them all. Incoming datagrams are drained in the watch callback and passed to the handler
 * given at construction, which may reply through SendDiscovery or SendSnmp. powerCycles_ grows on
 * every PowerOff, so a drain loop can tell that its handler powered the device off and its
 * descriptor is gone.
 */
#include "device_node.h"

#include <sys/socket.h>

#include <cstdio>

#include "net_util.h"

namespace devsim {
namespace {
// Large enough for any UDP datagram, so none is cut short.
constexpr std::size_t kMaxDatagram = 65536;

void WarnOnce(const std::string& warning) {
  // Shared by every device: only the first failure is printed, so many devices without root give a
  // single line.
  static bool warned = false;
  if (warned) return;
  warned = true;
  std::fprintf(stderr, "corvane-devsim: %s\n", warning.c_str());
}
}

bool ReceiveDatagram(int fd, std::vector<uint8_t>& buffer, sockaddr_in& from) {
  // Grown back before each receive, because the previous call shrank it to the last datagram's
  // length.
  buffer.resize(kMaxDatagram);
  socklen_t length = sizeof from;
  ssize_t n = recvfrom(fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
  if (n < 0) return false;
  buffer.resize(static_cast<std::size_t>(n));
  return true;
}

DeviceNode::DeviceNode(platform::EventLoop& loop, SimDevice device, const NodePorts& ports, DatagramHandler onDiscovery,
                       DatagramHandler onSnmp)
    : loop_(loop), device_(std::move(device)), portNumbers_(ports), onDiscovery_(std::move(onDiscovery)),
      onSnmp_(std::move(onSnmp)) {
  for (std::size_t i = 0; i < device_.ports.size(); ++i) {
    // An empty ptyDir gives every port an empty path; otherwise device "hub" port 2 gets
    // DIR/hub-2. Port i listens on rawBase + i and rfc2217Base + i, at this device's own address.
    std::string pty = ports.ptyDir.empty() ? "" : ports.ptyDir + "/" + device_.name + "-" + std::to_string(i);
    ports_.push_back(std::make_unique<SerialPortNode>(loop_, static_cast<uint16_t>(ports.rawBase + i),
                                                      static_cast<uint16_t>(ports.rfc2217Base + i), pty));
  }
}

DeviceNode::~DeviceNode() { PowerOff(); }

int DeviceNode::OpenDatagram(uint16_t port, DatagramHandler& handler, std::string& error) {
  int fd = OpenUdpSocket(device_.address, port, error);
  if (fd < 0) return -1;
  // handler refers to onDiscovery_ or onSnmp_, so the callback stays valid as long as this node
  // lives.
  loop_.Watch(fd, platform::kEventIn, [this, fd, &handler](uint32_t) {
    std::vector<uint8_t> buffer;
    sockaddr_in from{};
    // Snapshot taken before draining; the loop reads until the socket is empty, since one wakeup
    // may carry several datagrams.
    uint64_t cycle = powerCycles_;
    while (ReceiveDatagram(fd, buffer, from)) {
      handler(*this, buffer, from);
      if (cycle != powerCycles_) return;  // the datagram reset or moved the device: fd is closed
    }
  });
  return fd;
}

std::string DeviceNode::PowerOn() {
  if (powered_) return {};
  powered_ = true;
  poweredAt_ = platform::EventLoop::Clock::now();
  std::string error;
  discoverySocket_ = OpenDatagram(portNumbers_.discovery, onDiscovery_, error);
  if (discoverySocket_ >= 0 && onSnmp_) {
    // Without its agent a device still discovers and serves its ports: port
    // 161 needs root, and the demo must run without.
    std::string snmpError;
    snmpSocket_ = OpenDatagram(portNumbers_.snmp, onSnmp_, snmpError);
    if (snmpSocket_ < 0) WarnOnce("SNMP agent off: " + snmpError + " (port 161 needs root; see --snmp-port)");
  }
  for (auto& port : ports_) {
    // Stops at the first failure, whether from the discovery socket or an earlier port; an SNMP
    // failure never sets error.
    if (!error.empty()) break;
    error = port->Open(device_.address);
  }
  // Undoes a partial power-on so that no socket stays open.
  if (!error.empty()) PowerOff();
  return error;
}

void DeviceNode::PowerOff() {
  powered_ = false;
  ++powerCycles_;
  // Unwatched before closing, so a reused descriptor number does not keep this device's callback.
  for (int* fd : {&discoverySocket_, &snmpSocket_}) {
    if (*fd >= 0) loop_.Unwatch(*fd);
    CloseFd(*fd);
  }
  for (auto& port : ports_) port->Close();
}

void DeviceNode::SendDiscovery(std::span<const uint8_t> datagram, const sockaddr_in& to) const {
  // Nothing is sent while powered off, and sendto errors are ignored.
  if (discoverySocket_ >= 0)
    sendto(discoverySocket_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

void DeviceNode::SendSnmp(std::span<const uint8_t> datagram, const sockaddr_in& to) const {
  if (snmpSocket_ >= 0)
    sendto(snmpSocket_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

}  // namespace devsim
