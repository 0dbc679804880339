#include "frame/frame_commands.h"

#include <algorithm>
#include <array>

namespace frame {

bool IsLaterWork(uint32_t id) {
  static constexpr std::array kLater = {kCmdCreateNewView,      kCmdModifyCurrentView, kCmdSelectDeleteViews,
                                        kCmdSearch,             kCmdNetworkInformation, kCmdHttpSession,
                                        kCmdStartupOptions,     kCmdEmailSupport,       kCmdResetSelected,
                                        kCmdConfigureSelected};
  return std::find(kLater.begin(), kLater.end(), id) != kLater.end();
}

bool CommandEnabled(uint32_t id, const CommandState& state) {
  if (IsLaterWork(id)) return false;
  switch (id) {
    case kCmdVirtualPort:
    case kCmdConnectionStatus:
    case kCmdDeletePortByNumber:
    case kCmdDeletePortByNumberAlt:
      return state.list_has_focus && !state.multi_select && state.row_selected;
    case kCmdSaveCurrentList: return state.view_type == kViewTypeTcpIp;
    case kCmdStop: return state.busy;
    case kCmdRefreshList: return !state.busy;
    case kCmdSelectAll:
    case kCmdSelectNone: return state.multi_select;
    default: return true;
  }
}

}  // namespace frame
