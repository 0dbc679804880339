#pragma once
// The command ids of the main menu, the tool bars, the list's, the view
// tree's and the tray's menus, and the rules that enable them.

#include <cstdint>

namespace frame {

// File
inline constexpr uint32_t kCmdAppExit = 57665;
// View
inline constexpr uint32_t kCmdCreateNewView = 32801;
inline constexpr uint32_t kCmdModifyCurrentView = 32785;
inline constexpr uint32_t kCmdSelectDeleteViews = 32803;
inline constexpr uint32_t kCmdRefreshList = 32789;
inline constexpr uint32_t kCmdStop = 32869;
inline constexpr uint32_t kCmdToolsBar = 32873;
inline constexpr uint32_t kCmdViewSelectBar = 32874;
inline constexpr uint32_t kCmdStatusBar = 59393;
inline constexpr uint32_t kCmdShowViewTree = 32816;
inline constexpr uint32_t kCmdPerPortMode = 32812;
inline constexpr uint32_t kCmdMultiSelect = 32806;
inline constexpr uint32_t kCmdLeaveMultiSelect = 32845;
inline constexpr uint32_t kCmdStyleLargeIcons = 59409;
inline constexpr uint32_t kCmdStyleList = 59410;
inline constexpr uint32_t kCmdStyleDetails = 59411;
inline constexpr uint32_t kCmdSaveCurrentList = 32863;
// The view tree's menu
inline constexpr uint32_t kCmdOpenView = 32835;
inline constexpr uint32_t kCmdOpenAndRefresh = 32861;
inline constexpr uint32_t kCmdOpenInNewWindow = 32862;
inline constexpr uint32_t kCmdModifyView = 32826;
inline constexpr uint32_t kCmdRenameView = 32860;
inline constexpr uint32_t kCmdDeleteView = 32827;
inline constexpr uint32_t kCmdNewView = 32839;
inline constexpr uint32_t kCmdNewFolder = 32838;
// Ports
inline constexpr uint32_t kCmdVirtualPort = 32772;
inline constexpr uint32_t kCmdConnectionStatus = 32774;
inline constexpr uint32_t kCmdDeletePortByNumber = 32804;
inline constexpr uint32_t kCmdDeletePortByNumberAlt = 32780;
// Tools
inline constexpr uint32_t kCmdSearch = 32809;
inline constexpr uint32_t kCmdNetworkInformation = 32887;
inline constexpr uint32_t kCmdHttpSession = 32817;
inline constexpr uint32_t kCmdStartupOptions = 32892;
// Help
inline constexpr uint32_t kCmdHelpContents = 32811;
inline constexpr uint32_t kCmdEmailSupport = 32882;
inline constexpr uint32_t kCmdAppAbout = 57664;
// The list's multi-select menu
inline constexpr uint32_t kCmdConfigureSelected = 32841;
inline constexpr uint32_t kCmdSelectAll = 32884;
inline constexpr uint32_t kCmdSelectNone = 32885;
inline constexpr uint32_t kCmdResetSelected = 32777;
// Tray
inline constexpr uint32_t kCmdTrayOpen = 32889;
// The configuration wizard, a double-click choice.
inline constexpr uint32_t kCmdConfigurationWizard = 32799;

// View types whose protocol decides some commands.
inline constexpr int kViewTypeTcpIp = 6;

// What the enabling rules look at.
struct CommandState {
  bool list_has_focus = false;
  bool multi_select = false;
  bool row_selected = false;
  bool busy = false;
  int view_type = 0;  // 0: no current view
};

// Commands that later work fills in: shown, but disabled.
bool IsLaterWork(uint32_t id);
// Whether the command is enabled in `state`.
bool CommandEnabled(uint32_t id, const CommandState& state);

// The node the view tree's menu was opened on.
struct TreeNodeState {
  bool is_view = false;         // a view, not a folder
  bool opened = false;          // opened since the program started
  bool refresh_always = false;  // General\RefreshAlways
};
// Whether a command of the view tree's menu is enabled for the node.
bool TreeCommandEnabled(uint32_t id, const TreeNodeState& node);
// The menu's default command for the node (0: none).
uint32_t TreeDefaultCommand(const TreeNodeState& node);

}  // namespace frame
