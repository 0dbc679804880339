#pragma once
// A transport is a table of operations. Each returns SNMPAPI_SUCCESS (1), a
// WinSNMP error number that the API records, or 0 for a plain failure. The
// state of a transport lives in the session; its addresses in entities.

#include "snmp/objects.h"

namespace snmp {

struct TransportOps {
  int (*startup)();
  int (*cleanup)();
  int (*open)(Session& session);
  int (*close)(Session& session);
  int (*send)(Session& session, const Entity& destination, const smiOCTETS& message);
  int (*receive)(Session& session, Entity& source, Entity& destination, smiOCTETS& buffer);
  int (*listen)(Session& session, smiUINT32 state);
  int (*str_to_address)(const char* text, Entity& entity);
  int (*address_to_str)(const Entity& entity, smiUINT32 size, char* buffer);
  int (*query)(Session& session, const Entity& entity, smiUINT32 size, smiBYTE* buffer);  // serial only
};

const TransportOps& UdpTransport();
const TransportOps& IpxTransport();
const TransportOps& SerialTransport();

// The table of a transport kind, marked ready on first use; null for an
// unknown kind.
const TransportOps* ReadyTransport(smiUINT32 kind);
bool TransportIsReady(smiUINT32 kind);
// Forgets which tables are ready (start-up).
void ClearReadyTransports();

// Releases whatever a session still holds (sockets, serial port) without any
// protocol: used when a session object is freed outside SnmpClose.
void CloseSessionTransports(Session& session);

}  // namespace snmp
