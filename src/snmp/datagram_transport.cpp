#include "snmp/datagram_transport.h"

#include <unistd.h>

#include "platform/async_select.h"

namespace snmp {
namespace {

constexpr size_t kStaleDatagramMax = 1000;  // a late reply discarded before a send
constexpr smiUINT32 kListenStop = 0;
constexpr smiUINT32 kListenStart = 1;

void CloseSocket(int& fd) {
  if (fd < 0) return;
  platform::AsyncSelect::Instance().Unregister(fd);
  ::close(fd);
  fd = -1;
}

// A bound datagram socket armed to post the session's message; -1 on failure.
int MakeArmedSocket(const DatagramFamily& family, const Session& session, bool trap) {
  const int fd = ::socket(family.domain, SOCK_DGRAM | SOCK_CLOEXEC, family.protocol);
  if (fd < 0) return -1;
  sockaddr_storage local{};
  const socklen_t size = family.local_address(local, trap);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), size) != 0 ||
      (session.window != nullptr &&
       platform::AsyncSelect::Instance().Register(fd, session.window, session.message) != 0)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// One datagram without waiting: its full size (which may exceed `size`), or
// -1 when nothing waits. The socket is armed again for the next notice.
ssize_t ReceiveOne(int fd, uint8_t* data, size_t size, sockaddr_storage* from) {
  socklen_t from_size = sizeof *from;
  const ssize_t count = ::recvfrom(fd, data, size, MSG_DONTWAIT | MSG_TRUNC, reinterpret_cast<sockaddr*>(from),
                                   from != nullptr ? &from_size : nullptr);
  platform::AsyncSelect::Instance().Rearm(fd);
  return count;
}

}  // namespace

int DatagramOpen(const DatagramFamily& family, Session& session) {
  const int fd = MakeArmedSocket(family, session, false);
  if (fd < 0) return SNMPAPI_TL_NOT_INITIALIZED;
  session.socket = fd;
  session.trap_socket = -1;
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
  // A late answer to an earlier request must not be taken for this one's.
  uint8_t stale[kStaleDatagramMax];
  ReceiveOne(session.socket, stale, sizeof stale, nullptr);
  sockaddr_storage agent{};
  const socklen_t size = family.agent_address(destination, agent);
  const ssize_t sent = ::sendto(session.socket, message.ptr, message.len, 0, reinterpret_cast<sockaddr*>(&agent), size);
  return sent == static_cast<ssize_t>(message.len) ? SNMPAPI_SUCCESS : SNMPAPI_NOOP;
}

int DatagramReceive(const DatagramFamily& family, Session& session, Entity& source, Entity& destination,
                    smiOCTETS& buffer) {
  sockaddr_storage from{};
  ssize_t count = -1;
  do {
    count = ReceiveOne(session.socket, buffer.ptr, buffer.len, &from);
  } while (count >= 0 && family.from_agent_port != nullptr && !family.from_agent_port(from));
  if (count < 0 && session.trap_socket >= 0) count = ReceiveOne(session.trap_socket, buffer.ptr, buffer.len, &from);
  // A datagram larger than the buffer cannot be taken whole: it is lost.
  if (count < 0 || count > static_cast<ssize_t>(buffer.len)) return SNMPAPI_NOOP;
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
  if (state == kListenStart && session.trap_socket < 0) {
    session.trap_socket = MakeArmedSocket(family, session, true);
    if (session.trap_socket < 0) return SNMPAPI_TL_NOT_AVAILABLE;
  }
  return SNMPAPI_SUCCESS;
}

}  // namespace snmp
