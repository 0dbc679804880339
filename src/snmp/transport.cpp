/*
 * Tracks which transport tables have been handed out, one flag per kind, and tears down a
 * session's sockets and serial link directly. Each open socket is unregistered from the
 * asynchronous select loop and then closed.
 */
#include "snmp/transport.h"

#include "platform/async_select.h"
#include "snmp/serial_link_port.h"

namespace snmp {
namespace {
bool g_ready[3] = {};
}

const TransportOps* ReadyTransport(smiUINT32 kind) {
  const TransportOps* ops = nullptr;
  switch (kind) {
    case kTransportUdp: ops = &UdpTransport(); break;
    case kTransportIpx: ops = &IpxTransport(); break;
    case kTransportSerial: ops = &SerialTransport(); break;
    default: return nullptr;
  }
  g_ready[kind] = true;
  return ops;
}

bool TransportIsReady(smiUINT32 kind) { return kind <= kTransportSerial && g_ready[kind]; }

void ClearReadyTransports() {
  for (bool& ready : g_ready) ready = false;
}

void CloseSessionTransports(Session& session) {
  for (platform::Socket* socket : {&session.socket, &session.trap_socket}) {
    if (!socket->is_open()) continue;
    // Unregister before Close, so the select loop never keeps a descriptor number that the close
    // frees for reuse.
    platform::AsyncSelect::Instance().Unregister(socket->descriptor());
    socket->Close();
  }
  // A conversation still running on the serial link keeps it until it ends.
  session.serial = std::make_shared<SerialLink>();
  // Both flags drop even when no socket was open, so the session afterwards shows no datagram
  // transport open.
  session.udp_open = session.ipx_open = false;
}

}  // namespace snmp
