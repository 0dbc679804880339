/*
 * Turns the port dialogs' choices into port table calls. It lists COM numbers by slot state, maps
 * options to and from flag bits, and creates or deletes a device server's port. The stored
 * definition is kept in step with the table's result.
 */
#include "ports/port_choices.h"

#include "ports/port_session.h"

namespace ports {
namespace {

// Scans every number from kFirstComNumber to kLastComNumber in order, so the result is ascending.
std::vector<int> ComNumbersIn(const PortTable& table, int32_t state) {
  std::vector<int> numbers;
  for (int n = kFirstComNumber; n <= kLastComNumber; ++n)
    if (table.GetState(n) == state) numbers.push_back(n);
  return numbers;
}

}  // namespace

std::vector<int> FreeComNumbers(const PortTable& table) { return ComNumbersIn(table, kPortFree); }
std::vector<int> DefinedComNumbers(const PortTable& table) { return ComNumbersIn(table, kPortVirtual); }

int DeviceTcpPort(bool rfc2217, int32_t device_port) {
  // E.g. device port 3 gives 9203 with RFC 2217 and 9103 without.
  return (rfc2217 ? kRfc2217TcpBase : kRawTcpBase) + device_port;
}

uint32_t PortFlagsFrom(const PortOptions& options) {
  return (options.rfc2217 ? kPortFlagRfc2217 : 0) | (options.connect_at_start ? kPortFlagAutoConnect : 0) |
         (options.strict_baud ? kPortFlagStrictBaud : 0);
}

PortOptions PortOptionsFrom(uint32_t flags) {
  return {(flags & kPortFlagRfc2217) != 0, (flags & kPortFlagStrictBaud) != 0, (flags & kPortFlagAutoConnect) != 0};
}

int CreateServerPort(PortTable& table, int n, const ServerPort& server, const PortOptions& options) {
  const std::string tcp_port = std::to_string(DeviceTcpPort(options.rfc2217, server.device_port));
  // Waits: a create that returned before the port existed would report success
  // for a port that may never come about.
  const int result = table.CreatePort(n, server.hardware_address, server.device_port, server.ip_address, tcp_port,
                                      PortFlagsFrom(options), true);
  // A failed create stores nothing, and a port that does not connect at start is not stored.
  if (result == 0 && options.connect_at_start) table.SaveDefinition(n);
  return result;
}

int DeleteServerPort(PortTable& table, int n) {
  const int result = table.DeletePort(n);
  if (result == 0) table.RemoveDefinition(n);
  return result;
}

}  // namespace ports
