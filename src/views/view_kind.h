#pragma once
// Node types as stored in a view's "Type" value.

#include <cstdint>
#include <string>

namespace views {

enum class ViewKind : uint32_t {
  Root = 1,
  Folder = 2,
  TcpIp = 6,
  NetWare = 7,
  Serial = 8,
  Ipx = 9,
};

// A type above 5 is a view; the others are folder-like nodes.
inline bool IsViewKind(uint32_t type) { return type > 5; }
// "TCP/IP", "NetWare", "Serial Port", "IPX Broadcast", or "Unknown" for any
// other number, however it was stored.
std::string ViewKindName(uint32_t type);

}  // namespace views
