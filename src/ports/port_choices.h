#pragma once
// What the port dialogs offer and do, without widgets: the free and the
// defined COM numbers, a new port's TCP port and flags, and creating a port
// for one serial port of a device server.

#include <cstdint>
#include <string>
#include <vector>

#include "ports/port_table.h"

namespace ports {

// One serial port of one device server, as the device list's row names it.
struct ServerPort {
  std::string hardware_address;
  std::string ip_address;
  int32_t device_port = 0;  // counted from 0
};

// The choices of the add dialog.
struct PortOptions {
  bool rfc2217 = false;
  bool strict_baud = true;
  bool connect_at_start = false;
};

inline constexpr int kRawTcpBase = 9100;
inline constexpr int kRfc2217TcpBase = 9200;

// COM numbers whose slot is free, ascending.
std::vector<int> FreeComNumbers(const PortTable& table);
// COM numbers that hold a virtual port, ascending (never a hardware port).
std::vector<int> DefinedComNumbers(const PortTable& table);
// 9100 + port raw, 9200 + port with RFC 2217.
int DeviceTcpPort(bool rfc2217, int32_t device_port);
uint32_t PortFlagsFrom(const PortOptions& options);
PortOptions PortOptionsFrom(uint32_t flags);

// Creates COM<n> for `server` and waits for the outcome: 0 once the port
// exists, kPortTableFailed when it could not be made. Its definition is
// stored only when it connects at start.
int CreateServerPort(PortTable& table, int n, const ServerPort& server, const PortOptions& options);
// Deletes COM<n> and, when that worked, its stored definition.
int DeleteServerPort(PortTable& table, int n);

}  // namespace ports
