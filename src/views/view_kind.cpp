/*
 * Maps a stored node type number to its protocol's display name from the string table.
 */
#include "views/view_kind.h"

#include "res/string_table.h"

namespace views {

std::string ViewKindName(uint32_t type) {
  switch (static_cast<ViewKind>(type)) {
    case ViewKind::TcpIp: return res::LoadText(res::kIdsProtocolTcpIp);
    case ViewKind::NetWare: return res::LoadText(res::kIdsProtocolNetware);
    case ViewKind::Serial: return res::LoadText(res::kIdsProtocolSerialPort);
    case ViewKind::Ipx: return res::LoadText(res::kIdsProtocolIpxBroadcast);
    // Root, Folder and any number outside the enum all end up here.
    default: return res::LoadText(res::kIdsProtocolUnknown);
  }
}

}  // namespace views
