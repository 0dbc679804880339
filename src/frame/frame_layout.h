#pragma once
// The main window's stored layout, without widgets: the order and styles of
// its four bands (General\ControlBars\Bar0-3), the General\Flags bits, and
// the placement rules that bring a stored rectangle or splitter width back
// onto a screen.

#include <cstdint>
#include <vector>

#include "platform/profile.h"

namespace frame {

// Band ids of the four tool bars.
inline constexpr int kBandMenuBar = 128;
inline constexpr int kBandToolsBar = 129;
inline constexpr int kBandViewSelect = 154;
inline constexpr int kBandBusy = 155;
inline constexpr int kBandCount = 4;

// Band styles as stored: 0x1 break (a new row), 0x2 fixed size, 0x20 fixed bitmap.
inline constexpr uint32_t kBandStyleBreak = 0x1;
inline constexpr uint32_t kBandStyleFixedSize = 0x2;
inline constexpr uint32_t kBandStyleFixedBitmap = 0x20;

struct BandSetting {
  int id = 0;
  int width = 0;
  uint32_t style = 0;
  bool operator==(const BandSetting&) const = default;
};

// The default style of a band id (0 for an unknown id).
uint32_t DefaultBandStyle(int id);
// The bands in their stored order: each position's stored id (0 = the
// position's default), unknown and repeated ids skipped, then every band not
// yet placed appended with its default style. A stored style of 0 takes the default.
std::vector<BandSetting> ReadBands(platform::Profile& profile);
void WriteBands(platform::Profile& profile, const std::vector<BandSetting>& bands);

// General\Flags.
inline constexpr uint32_t kFlagTreeHidden = 0x1;
inline constexpr uint32_t kFlagPerPort = 0x2;
inline constexpr uint32_t kFlagMultiSelect = 0x4;
inline constexpr uint32_t kFlagListStyle = 0x10;
inline constexpr uint32_t kFlagLargeIcons = 0x20;
inline constexpr uint32_t kFlagReport = 0x40;
// Bits that belong to others (start minimised ...) and survive a rewrite.
inline constexpr uint32_t kFlagsKeptMask = 0xFFFFFF00;

enum class ListStyle { Details, List, LargeIcons };

struct FrameFlags {
  bool tree_hidden = false;
  bool per_port = true;
  bool multi_select = false;
  ListStyle list_style = ListStyle::Details;
  bool operator==(const FrameFlags&) const = default;
};

FrameFlags DecodeFlags(uint32_t flags);
// The new value: `previous`'s bits 8 and above, then this window's bits.
uint32_t EncodeFlags(uint32_t previous, const FrameFlags& flags);

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

// A first start's window: wide enough for the device list's usual columns
// and a tree pane that shows the names of the default views whole.
inline constexpr int kDefaultWidth = 1120;
inline constexpr int kDefaultHeight = 640;
inline constexpr int kDefaultSplitter = 190;
// The tree pane is widened to this when it is shown narrower.
inline constexpr int kMinShownSplitter = 140;

// The default rectangle centred on `screen`, shrunk to fit a smaller screen.
Rect DefaultRect(const Rect& screen);
// The stored rectangle when at least a grip of it (its title bar's middle)
// lies on one of `screens`, shrunk to fit that screen; otherwise the default
// rectangle on the first screen. An empty stored rectangle is the default.
Rect PlaceOnScreens(const Rect& stored, const std::vector<Rect>& screens);
// The tree pane width for a window `window_width` wide: 0 stays 0 (hidden), a
// negative or too wide value is brought back to leave the list visible.
int ClampSplitter(int stored, int window_width);

// The window icon for the highest device status level: 128 normal, 143
// error, 144 warning or update, 145 unknown; always 128 when status icons are off.
int StatusIconId(int level, bool status_icons_on);

}  // namespace frame
