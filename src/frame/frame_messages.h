#pragma once
// The private messages of the main window (WM_APP + n) and the commands that
// the plain frame itself offers.

#include <cstdint>

#include "platform/message_target.h"

namespace frame {

// Status-bar text: wParam a string id, or lParam a heap-allocated std::string*
// that the main window takes over and deletes (the sender's text may be gone
// by the time the message is handled).
inline constexpr uint32_t kMsgStatusText = platform::kWmApp + 0x10;
// Single-instance probe (both parameters 0), answered with kInstanceProbeAnswer.
inline constexpr uint32_t kMsgInstanceProbe = platform::kWmApp + 0x13;
inline constexpr intptr_t kInstanceProbeAnswer = 123456789;

// Command ids.
inline constexpr uint32_t kCmdRefreshList = 32789;
inline constexpr uint32_t kCmdHelpContents = 32811;
inline constexpr uint32_t kCmdAppAbout = 57664;
inline constexpr uint32_t kCmdAppExit = 57665;

}  // namespace frame
