// IPX: requests to socket 0x900F, traps on socket 0x9010. Current Linux kernels
// have no IPX sockets, so opening fails as a socket that cannot be made; the
// address text is parsed and formatted in full.
#include <cstring>

#include "snmp/datagram_transport.h"
#include "snmp/ipx_address.h"

namespace snmp {
namespace {

constexpr int kIpxProtocol = 1000;  // NSPROTO_IPX
constexpr uint16_t kTrapSocket = 0x9010;

// The IPX socket address as the kernel's IPX family lays it out.
struct IpxSocketAddress {
  sa_family_t family;
  uint16_t port;  // big-endian
  uint8_t network[4];
  uint8_t node[6];
  uint8_t type;
  uint8_t zero;
};

socklen_t LocalAddress(sockaddr_storage& storage, bool trap) {
  auto& address = reinterpret_cast<IpxSocketAddress&>(storage);
  address.family = AF_IPX;
  const uint16_t port = trap ? kTrapSocket : 0;
  const uint8_t big_endian[2] = {static_cast<uint8_t>(port >> 8), static_cast<uint8_t>(port)};
  std::memcpy(&address.port, big_endian, sizeof big_endian);
  return sizeof address;
}

socklen_t AgentAddress(const Entity& entity, sockaddr_storage& storage) {
  auto& address = reinterpret_cast<IpxSocketAddress&>(storage);
  address.family = AF_IPX;
  std::memcpy(address.network, entity.ipx.data(), kIpxNetworkSize);
  std::memcpy(address.node, entity.ipx.data() + kIpxNetworkSize, kIpxNodeSize);
  std::memcpy(&address.port, entity.ipx.data() + kIpxNetworkSize + kIpxNodeSize, sizeof address.port);
  return sizeof address;
}

void Sender(const sockaddr_storage& storage, Entity& entity) {
  const auto& address = reinterpret_cast<const IpxSocketAddress&>(storage);
  entity.transport = kTransportIpx;
  std::memcpy(entity.ipx.data(), address.network, kIpxNetworkSize);
  std::memcpy(entity.ipx.data() + kIpxNetworkSize, address.node, kIpxNodeSize);
  std::memcpy(entity.ipx.data() + kIpxNetworkSize + kIpxNodeSize, &address.port, sizeof address.port);
}

const DatagramFamily kIpx{AF_IPX, kIpxProtocol, kTransportIpx, &Session::ipx_open, LocalAddress, AgentAddress, Sender, nullptr};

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
