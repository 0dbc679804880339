#include "snmp/datagram_transport.h"

#include "platform/async_select.h"

namespace snmp {
namespace {

constexpr smiUINT32 kListenStop = 0;
constexpr smiUINT32 kListenStart = 1;
// Room for the answers of many requests in flight at once (a manager reads
// hundreds of devices together), so that a burst of them is not dropped.
constexpr int kReceiveBuffer = 1 << 20;

void CloseSocket(platform::Socket& socket) {
  if (!socket.is_open()) return;
  platform::AsyncSelect::Instance().Unregister(socket.descriptor());
  socket.Close();
}

// A bound, non-blocking datagram socket armed to post the session's message;
// not open on failure.
platform::Socket MakeArmedSocket(const DatagramFamily& family, const Session& session, bool trap) {
  platform::Socket socket;
  if (socket.Open(family.type) != 0) return socket;
  socket.SetReceiveBuffer(kReceiveBuffer);  // a smaller buffer still works
  if (socket.SetNonBlocking(true) != 0 || socket.Bind(family.local_address(trap)) != 0 ||
      (session.window != nullptr &&
       platform::AsyncSelect::Instance().Register(socket.descriptor(), session.window, session.message) != 0)) {
    socket.Close();
  }
  return socket;
}

// One datagram without waiting: its full size (which may exceed `size`), or
// -1 when nothing waits. The socket is armed again for the next notice.
long ReceiveOne(platform::Socket& socket, uint8_t* data, size_t size, platform::SocketAddress* from) {
  const platform::SocketResult received = socket.ReceiveFrom(data, size, from);
  platform::AsyncSelect::Instance().Rearm(socket.descriptor());
  return received.ok() ? static_cast<long>(received.bytes) : -1;
}

}  // namespace

int DatagramOpen(const DatagramFamily& family, Session& session) {
  platform::Socket socket = MakeArmedSocket(family, session, false);
  if (!socket.is_open()) return SNMPAPI_TL_NOT_INITIALIZED;
  // A socket left from the other network transport goes first, unregistered.
  CloseSocket(session.socket);
  CloseSocket(session.trap_socket);
  session.socket = std::move(socket);
  session.*family.open_flag = true;
  return SNMPAPI_SUCCESS;
}

int DatagramClose(Session& session) {
  CloseSocket(session.socket);
  CloseSocket(session.trap_socket);
  session.udp_open = false;
  session.ipx_open = false;
  return SNMPAPI_SUCCESS;
}

int DatagramSend(const DatagramFamily& family, Session& session, const Entity& destination, const smiOCTETS& message) {
  if (!(session.*family.open_flag)) {
    const int opened = DatagramOpen(family, session);
    if (opened != SNMPAPI_SUCCESS) return opened;
  }
  // Nothing waiting is thrown away: with several requests in flight it would
  // be another request's answer. Callers tell answers apart by request id.
  const platform::SocketResult sent = session.socket.SendTo(message.ptr, message.len, family.agent_address(destination));
  return sent.ok() && sent.bytes == message.len ? SNMPAPI_SUCCESS : SNMPAPI_NOOP;
}

int DatagramReceive(const DatagramFamily& family, Session& session, Entity& source, Entity& destination,
                    smiOCTETS& buffer) {
  platform::SocketAddress from;
  long count = -1;
  do {
    count = ReceiveOne(session.socket, buffer.ptr, buffer.len, &from);
  } while (count >= 0 && family.from_agent_port != nullptr && !family.from_agent_port(from));
  if (count < 0 && session.trap_socket.is_open()) count = ReceiveOne(session.trap_socket, buffer.ptr, buffer.len, &from);
  // A datagram larger than the buffer cannot be taken whole: it is lost.
  if (count < 0 || count > static_cast<long>(buffer.len)) return SNMPAPI_NOOP;
  buffer.len = static_cast<smiUINT32>(count);
  family.sender(from, source);
  destination.transport = family.transport;
  destination.ipv4 = {};
  destination.ipx = {};
  return SNMPAPI_SUCCESS;
}

int DatagramListen(const DatagramFamily& family, Session& session, smiUINT32 state) {
  if (state == kListenStop) {
    CloseSocket(session.trap_socket);
    return SNMPAPI_SUCCESS;
  }
  if (!(session.*family.open_flag) && DatagramOpen(family, session) != SNMPAPI_SUCCESS) {
    return SNMPAPI_TL_NOT_AVAILABLE;
  }
  if (state == kListenStart && !session.trap_socket.is_open()) {
    session.trap_socket = MakeArmedSocket(family, session, true);
    if (!session.trap_socket.is_open()) return SNMPAPI_TL_NOT_AVAILABLE;
  }
  return SNMPAPI_SUCCESS;
}

}  // namespace snmp
