// UDP/IP: requests to the agent's port 161, traps on port 162. The
// environment variables CORVANE_SNMP_AGENT_PORT and CORVANE_SNMP_TRAP_PORT
// move them to other numbers, so that an agent or a trap listener can run
// without root (tests, a simulator on a high port).
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "snmp/datagram_transport.h"

namespace snmp {
namespace {

constexpr uint16_t kAgentPort = 161;
constexpr uint16_t kTrapPort = 162;
constexpr char kAgentPortVariable[] = "CORVANE_SNMP_AGENT_PORT";
constexpr char kTrapPortVariable[] = "CORVANE_SNMP_TRAP_PORT";

// The port named by the environment variable, or the standard one when it is
// unset or not a number from 1 to 65535.
uint16_t ConfiguredPort(const char* variable, uint16_t standard) {
  const char* text = std::getenv(variable);
  if (text == nullptr) return standard;
  const char* end = text + std::strlen(text);
  unsigned value = 0;
  const auto [stop, error] = std::from_chars(text, end, value);
  if (error != std::errc() || stop != end || value == 0 || value > 65535) return standard;
  return static_cast<uint16_t>(value);
}

socklen_t LocalAddress(sockaddr_storage& storage, bool trap) {
  auto& address = reinterpret_cast<sockaddr_in&>(storage);
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(trap ? ConfiguredPort(kTrapPortVariable, kTrapPort) : 0);
  return sizeof address;
}

socklen_t AgentAddress(const Entity& entity, sockaddr_storage& storage) {
  auto& address = reinterpret_cast<sockaddr_in&>(storage);
  address.sin_family = AF_INET;
  std::memcpy(&address.sin_addr, entity.ipv4.data(), entity.ipv4.size());
  address.sin_port = htons(ConfiguredPort(kAgentPortVariable, kAgentPort));
  return sizeof address;
}

void Sender(const sockaddr_storage& storage, Entity& entity) {
  const auto& address = reinterpret_cast<const sockaddr_in&>(storage);
  entity.transport = kTransportUdp;
  std::memcpy(entity.ipv4.data(), &address.sin_addr, entity.ipv4.size());
}

bool FromAgentPort(const sockaddr_storage& storage) {
  const auto& address = reinterpret_cast<const sockaddr_in&>(storage);
  return ntohs(address.sin_port) == ConfiguredPort(kAgentPortVariable, kAgentPort);
}

const DatagramFamily kUdp{AF_INET,      IPPROTO_UDP, kTransportUdp, &Session::udp_open, LocalAddress,
                          AgentAddress, Sender,      FromAgentPort};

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
