// UDP/IP: requests to the agent's port 161, traps on port 162.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cstring>

#include "snmp/datagram_transport.h"

namespace snmp {
namespace {

constexpr uint16_t kAgentPort = 161;
constexpr uint16_t kTrapPort = 162;

socklen_t LocalAddress(sockaddr_storage& storage, bool trap) {
  auto& address = reinterpret_cast<sockaddr_in&>(storage);
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(trap ? kTrapPort : 0);
  return sizeof address;
}

socklen_t AgentAddress(const Entity& entity, sockaddr_storage& storage) {
  auto& address = reinterpret_cast<sockaddr_in&>(storage);
  address.sin_family = AF_INET;
  std::memcpy(&address.sin_addr, entity.ipv4.data(), entity.ipv4.size());
  address.sin_port = htons(kAgentPort);
  return sizeof address;
}

void Sender(const sockaddr_storage& storage, Entity& entity) {
  const auto& address = reinterpret_cast<const sockaddr_in&>(storage);
  entity.transport = kTransportUdp;
  std::memcpy(entity.ipv4.data(), &address.sin_addr, entity.ipv4.size());
}

const DatagramFamily kUdp{AF_INET, IPPROTO_UDP, kTransportUdp, &Session::udp_open, LocalAddress, AgentAddress, Sender};

int StrToAddress(const char* text, Entity& entity) {
  entity.transport = kTransportUdp;
  in_addr address{};
  if (inet_pton(AF_INET, text, &address) != 1) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(text, nullptr, &hints, &found) != 0 || found == nullptr) return SNMPAPI_ENTITY_UNKNOWN;
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
  }
  std::memcpy(entity.ipv4.data(), &address, entity.ipv4.size());
  return SNMPAPI_SUCCESS;
}

int AddressToStr(const Entity& entity, smiUINT32 size, char* buffer) {
  char text[INET_ADDRSTRLEN];
  inet_ntop(AF_INET, entity.ipv4.data(), text, sizeof text);
  const size_t length = std::strlen(text);
  if (length + 1 > size) return SNMPAPI_OUTPUT_TRUNCATED;
  std::memcpy(buffer, text, length + 1);
  const bool unset = entity.ipv4 == decltype(entity.ipv4){};
  return unset ? SNMPAPI_ENTITY_UNKNOWN : SNMPAPI_SUCCESS;
}

const TransportOps kOps = DatagramTransportOps<kUdp>(StrToAddress, AddressToStr);

}  // namespace

const TransportOps& UdpTransport() { return kOps; }

}  // namespace snmp
