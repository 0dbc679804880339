// libFuzzer target: any bytes as a UDP datagram on loopback to an open
// session, then SnmpRecvMsg: socket, receive buffer, decode and trap rewrite.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "snmp/objects.h"
#include "snmp/messages.h"
#include "snmp/winsnmp.h"

namespace {

constexpr smiUINT32 kOpenWithoutTrapSocket = 2;

struct Peer {
  HSNMP_SESSION session = 0;
  int sender = -1;
  sockaddr_in session_address{};
};

const Peer& Setup() {
  static const Peer peer = [] {
    Peer p;
    SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr);
    p.session = SnmpOpen(nullptr, 0);
    // Any listening state but 1 opens the UDP transport without the trap port.
    if (SnmpRegister(p.session, 0, 0, 0, nullptr, kOpenWithoutTrapSocket) == 0) abort();
    const auto* session = static_cast<snmp::Session*>(snmp::LookupObject(p.session));
    socklen_t size = sizeof p.session_address;
    getsockname(session->socket.descriptor(), reinterpret_cast<sockaddr*>(&p.session_address), &size);
    p.session_address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    p.sender = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int big = 1 << 20;
    setsockopt(p.sender, SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    // The session takes answers only from the agent port: the sender's port
    // is made the agent port.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(p.sender, reinterpret_cast<sockaddr*>(&local), sizeof local);
    size = sizeof local;
    getsockname(p.sender, reinterpret_cast<sockaddr*>(&local), &size);
    setenv("CORVANE_SNMP_AGENT_PORT", std::to_string(ntohs(local.sin_port)).c_str(), 1);
    return p;
  }();
  return peer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Peer& peer = Setup();
  if (sendto(peer.sender, data, size, 0, reinterpret_cast<const sockaddr*>(&peer.session_address),
             sizeof peer.session_address) != static_cast<ssize_t>(size)) {
    return 0;  // too large for one datagram
  }
  {
    snmp::Message got;
    got.request_id = SnmpRecvMsg(peer.session, got.source.put(), got.destination.put(), got.context.put(),
                                 got.pdu.put());
    if (got.request_id == 0 && (got.source || got.context || got.pdu)) abort();
  }
  // Nothing may stay queued or held: the next receive finds nothing.
  HSNMP_ENTITY source = 0, destination = 0;
  HSNMP_CONTEXT context = 0;
  HSNMP_PDU pdu = 0;
  if (SnmpRecvMsg(peer.session, &source, &destination, &context, &pdu) != 0) abort();
  const HSNMP_VBL probe = SnmpCreateVbl(peer.session, nullptr, nullptr);
  if (probe == 0 || probe > 2) abort();
  SnmpFreeVbl(probe);
  return 0;
}
