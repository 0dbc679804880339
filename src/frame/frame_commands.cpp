/*
 * Decides from a snapshot of window state whether a list or menu command, or a view-tree menu
 * command, is enabled, and which command the tree's menu offers as its default. Commands listed as
 * later work are disabled by both rule sets before any other case is checked.
 */
#include "frame/frame_commands.h"

#include <algorithm>
#include <array>

namespace frame {

bool IsLaterWork(uint32_t id) {
  static constexpr std::array kLater = {kCmdCreateNewView,      kCmdModifyCurrentView, kCmdSelectDeleteViews,
                                        kCmdSearch,             kCmdNetworkInformation, kCmdHttpSession,
                                        kCmdStartupOptions,     kCmdEmailSupport,       kCmdResetSelected,
                                        kCmdConfigureSelected,  kCmdModifyView,         kCmdRenameView,
                                        kCmdDeleteView,         kCmdNewView,            kCmdNewFolder};
  return std::find(kLater.begin(), kLater.end(), id) != kLater.end();
}

bool CommandEnabled(uint32_t id, const CommandState& state) {
  if (IsLaterWork(id)) return false;
  switch (id) {
    case kCmdVirtualPort:
    case kCmdConnectionStatus:
    case kCmdDeletePortByNumber:
    case kCmdDeletePortByNumberAlt:
      // Port commands act on one device row, so they need the list focused, single selection and a
      // selected row.
      return state.list_has_focus && !state.multi_select && state.row_selected;
    case kCmdSaveCurrentList: return state.view_type == kViewTypeTcpIp;
    case kCmdStop: return state.busy;
    case kCmdRefreshList: return !state.busy;
    case kCmdSelectAll:
    case kCmdSelectNone: return state.multi_select;
    default: return true;
  }
}

bool TreeCommandEnabled(uint32_t id, const TreeNodeState& node) {
  if (IsLaterWork(id)) return false;
  switch (id) {
    // A view never opened is opened with a search, not just shown.
    case kCmdOpenView: return node.is_view && node.opened;
    case kCmdOpenAndRefresh:
    case kCmdOpenInNewWindow: return node.is_view;
    // Unlike the list's rules, every other tree command is disabled.
    default: return false;
  }
}

uint32_t TreeDefaultCommand(const TreeNodeState& node) {
  if (!node.is_view) return 0;
  // An unopened view, or any view when refresh_always is set, defaults to open-and-refresh. An
  // opened view defaults to plain open, and a folder gets 0.
  return !node.opened || node.refresh_always ? kCmdOpenAndRefresh : kCmdOpenView;
}

}  // namespace frame
