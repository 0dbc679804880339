// UDP/IP: requests to the agent's port 161, traps on port 162. The
// environment variables CORVANE_SNMP_AGENT_PORT and CORVANE_SNMP_TRAP_PORT
// move them to other numbers, so that an agent or a trap listener can run
// without root (tests, a simulator on a high port).
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "platform/resolve.h"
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

// An entity keeps its IPv4 address as the four bytes of the wire.
uint32_t HostOrder(const Entity& entity) {
  const auto& b = entity.ipv4;
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

void SetAddress(Entity& entity, uint32_t address) {
  entity.ipv4 = {static_cast<smiBYTE>(address >> 24), static_cast<smiBYTE>(address >> 16),
                 static_cast<smiBYTE>(address >> 8), static_cast<smiBYTE>(address)};
}

platform::SocketAddress LocalAddress(bool trap) {
  return platform::SocketAddress::Ipv4(0, trap ? ConfiguredPort(kTrapPortVariable, kTrapPort) : 0);
}

platform::SocketAddress AgentAddress(const Entity& entity) {
  return platform::SocketAddress::Ipv4(HostOrder(entity), ConfiguredPort(kAgentPortVariable, kAgentPort));
}

void Sender(const platform::SocketAddress& address, Entity& entity) {
  entity.transport = kTransportUdp;
  SetAddress(entity, address.ipv4());
}

bool FromAgentPort(const platform::SocketAddress& address) {
  return address.port() == ConfiguredPort(kAgentPortVariable, kAgentPort);
}

const DatagramFamily kUdp{platform::SocketType::kUdp, kTransportUdp, &Session::udp_open, LocalAddress,
                          AgentAddress,               Sender,        FromAgentPort};

int StrToAddress(const char* text, Entity& entity) {
  entity.transport = kTransportUdp;
  std::optional<uint32_t> address;
  if (const auto dotted = platform::SocketAddress::ParseIpv4(text, 0))
    address = dotted->ipv4();
  else
    address = platform::ResolveIpv4(text);
  if (!address) return SNMPAPI_ENTITY_UNKNOWN;
  SetAddress(entity, *address);
  return SNMPAPI_SUCCESS;
}

int AddressToStr(const Entity& entity, smiUINT32 size, char* buffer) {
  const std::string text = platform::SocketAddress::Ipv4(HostOrder(entity), 0).AddressText();
  if (text.size() + 1 > size) return SNMPAPI_OUTPUT_TRUNCATED;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  const bool unset = entity.ipv4 == decltype(entity.ipv4){};
  return unset ? SNMPAPI_ENTITY_UNKNOWN : SNMPAPI_SUCCESS;
}

const TransportOps kOps = DatagramTransportOps<kUdp>(StrToAddress, AddressToStr);

}  // namespace

const TransportOps& UdpTransport() { return kOps; }

}  // namespace snmp
