#pragma once
// The private messages of the main window (WM_APP + n). Other parts post them
// through platform::MessageTarget or call the frame's typed slots; the numbers
// stay as named constants because tests and the single-instance probe use them.

#include <cstdint>

#include "platform/message_target.h"

namespace frame {

// wParam = highest device status level 1-4: the window icon.
inline constexpr uint32_t kMsgStatusLevel = platform::kWmApp + 0x02;
// The current view changed; select the current view in the tree; the tree was
// shown or hidden (wParam on/off); the set of views changed.
inline constexpr uint32_t kMsgViewChanged = platform::kWmApp + 0x0A;
inline constexpr uint32_t kMsgSelectCurrentView = platform::kWmApp + 0x0B;
inline constexpr uint32_t kMsgViewTreeShown = platform::kWmApp + 0x0C;
inline constexpr uint32_t kMsgViewsChanged = platform::kWmApp + 0x0D;
// A found device record (search; single-address query). Records travel as
// owning pointers through the frame's typed slots, never in wParam.
inline constexpr uint32_t kMsgDeviceFound = platform::kWmApp + 0x0F;
inline constexpr uint32_t kMsgDeviceQueried = platform::kWmApp + 0x16;
// The details of a device found before (devices::DetailUpdate*, owned the
// same way): its row is filled in place.
inline constexpr uint32_t kMsgDeviceDetails = platform::kWmApp + 0x19;
// Status-bar text: wParam a string id, or lParam a heap-allocated std::string*
// that the main window takes over and deletes (the sender's text may be gone
// by the time the message is handled).
inline constexpr uint32_t kMsgStatusText = platform::kWmApp + 0x10;
// A search starts; the search thread ended.
inline constexpr uint32_t kMsgSearchStarted = platform::kWmApp + 0x11;
inline constexpr uint32_t kMsgSearchEnded = platform::kWmApp + 0x12;
// Single-instance probe (both parameters 0), answered with kInstanceProbeAnswer.
inline constexpr uint32_t kMsgInstanceProbe = platform::kWmApp + 0x13;
inline constexpr intptr_t kInstanceProbeAnswer = 123456789;
// A port column was added to the view: per-port mode on.
inline constexpr uint32_t kMsgPortColumnAdded = platform::kWmApp + 0x15;

}  // namespace frame
