// IPX: requests to socket 0x900F, traps on socket 0x9010. Current Linux kernels
// have no IPX sockets, so opening fails as a socket that cannot be made; the
// address text is parsed and formatted in full.
#include <array>
#include <cstring>

#include "snmp/datagram_transport.h"
#include "snmp/ipx_address.h"

namespace snmp {
namespace {

constexpr uint16_t kTrapSocket = 0x9010;

// An entity keeps its IPX address as the 12 bytes of the wire: network,
// node, then the socket number big-endian.
std::array<uint8_t, kIpxNetworkSize> Network(const Entity& entity) {
  std::array<uint8_t, kIpxNetworkSize> network{};
  std::memcpy(network.data(), entity.ipx.data(), network.size());
  return network;
}

std::array<uint8_t, kIpxNodeSize> Node(const Entity& entity) {
  std::array<uint8_t, kIpxNodeSize> node{};
  std::memcpy(node.data(), entity.ipx.data() + kIpxNetworkSize, node.size());
  return node;
}

uint16_t SocketNumber(const Entity& entity) {
  const smiBYTE* socket = entity.ipx.data() + kIpxNetworkSize + kIpxNodeSize;
  return static_cast<uint16_t>((socket[0] << 8) | socket[1]);
}

platform::SocketAddress LocalAddress(bool trap) {
  return platform::SocketAddress::Ipx({}, {}, trap ? kTrapSocket : 0);
}

platform::SocketAddress AgentAddress(const Entity& entity) {
  return platform::SocketAddress::Ipx(Network(entity), Node(entity), SocketNumber(entity));
}

void Sender(const platform::SocketAddress& address, Entity& entity) {
  entity.transport = kTransportIpx;
  const auto network = address.ipx_network();
  const auto node = address.ipx_node();
  std::memcpy(entity.ipx.data(), network.data(), network.size());
  std::memcpy(entity.ipx.data() + kIpxNetworkSize, node.data(), node.size());
  smiBYTE* socket = entity.ipx.data() + kIpxNetworkSize + kIpxNodeSize;
  socket[0] = static_cast<smiBYTE>(address.port() >> 8);
  socket[1] = static_cast<smiBYTE>(address.port());
}

const DatagramFamily kIpx{platform::SocketType::kIpxDatagram, kTransportIpx, &Session::ipx_open, LocalAddress,
                          AgentAddress,                       Sender,        nullptr};

int StrToAddress(const char* text, Entity& entity) {
  entity.transport = kTransportIpx;
  return ParseIpxAddress(text, entity.ipx) ? SNMPAPI_SUCCESS : SNMPAPI_ENTITY_UNKNOWN;
}

int AddressToStr(const Entity& entity, smiUINT32 size, char* buffer) {
  if (size < kIpxTextSize + 1) return SNMPAPI_OUTPUT_TRUNCATED;
  return FormatIpxAddress(entity.ipx, buffer) ? SNMPAPI_SUCCESS : SNMPAPI_ENTITY_UNKNOWN;
}

const TransportOps kOps = DatagramTransportOps<kIpx>(StrToAddress, AddressToStr);

}  // namespace

const TransportOps& IpxTransport() { return kOps; }

}  // namespace snmp
