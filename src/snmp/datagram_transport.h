#pragma once
// The network transports (UDP/IP and IPX) share one datagram-socket routine
// set; a family description supplies what differs: the socket type, the
// addresses, and which open flag of the session is theirs.

#include "platform/socket.h"
#include "snmp/transport.h"

namespace snmp {

struct DatagramFamily {
  platform::SocketType type;
  smiUINT32 transport;
  bool Session::*open_flag;
  // The local address to bind: port 0 (the stack picks) or the trap port.
  platform::SocketAddress (*local_address)(bool trap);
  // The agent address of an entity.
  platform::SocketAddress (*agent_address)(const Entity& entity);
  // Fills an entity with a sender's address.
  void (*sender)(const platform::SocketAddress& address, Entity& entity);
  // Whether a datagram on the request socket comes from an agent's port
  // (null: any port): anything else there is not an answer and is dropped.
  bool (*from_agent_port)(const platform::SocketAddress& address);
};

int DatagramOpen(const DatagramFamily& family, Session& session);
int DatagramClose(Session& session);
int DatagramSend(const DatagramFamily& family, Session& session, const Entity& destination, const smiOCTETS& message);
int DatagramReceive(const DatagramFamily& family, Session& session, Entity& source, Entity& destination,
                    smiOCTETS& buffer);
int DatagramListen(const DatagramFamily& family, Session& session, smiUINT32 state);

// The operation table of a datagram family; only the address texts differ.
template <const DatagramFamily& Family>
constexpr TransportOps DatagramTransportOps(int (*str_to_address)(const char*, Entity&),
                                            int (*address_to_str)(const Entity&, smiUINT32, char*)) {
  return TransportOps{
      [] { return static_cast<int>(SNMPAPI_SUCCESS); },  // no socket library to start
      [] { return static_cast<int>(SNMPAPI_SUCCESS); },
      [](Session& session) { return DatagramOpen(Family, session); },
      DatagramClose,
      [](Session& session, const Entity& destination, const smiOCTETS& message) {
        return DatagramSend(Family, session, destination, message);
      },
      [](Session& session, Entity& source, Entity& destination, smiOCTETS& buffer) {
        return DatagramReceive(Family, session, source, destination, buffer);
      },
      [](Session& session, smiUINT32 state) { return DatagramListen(Family, session, state); },
      str_to_address,
      address_to_str,
      nullptr,
  };
}

}  // namespace snmp
