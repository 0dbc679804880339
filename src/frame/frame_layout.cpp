/*
 * Converts the main window's stored layout between profile values and plain structs. This covers
 * band order and styles under General\ControlBars, the General\Flags bits, and the stored window
 * rectangle and splitter width checked against the current screens. ReadBands and WriteBands share
 * the BandKey naming. ReadBands repairs what it reads, so the caller always gets each of the four
 * bands exactly once.
 */
#include "frame/frame_layout.h"

#include <algorithm>
#include <array>
#include <string>

namespace frame {
namespace {

constexpr char kSectionGeneral[] = "General";
constexpr char kBandKeyPrefix[] = "General\\ControlBars\\Bar";
constexpr std::array<int, kBandCount> kDefaultOrder = {kBandMenuBar, kBandBusy, kBandViewSelect, kBandToolsBar};
// This width is read for a band that has no stored width, and it is given to the bands that
// ReadBands appends.
constexpr uint32_t kUnsetWidth = 0x7FFF;
// Smallest part of a window that must lie on a screen for the user to grab it.
constexpr int kGrip = 40;
// What the list keeps at least beside the tree pane.
constexpr int kMinListWidth = 100;

std::string BandKey(int position) { return kBandKeyPrefix + std::to_string(position); }

bool IsBand(int id) { return std::find(kDefaultOrder.begin(), kDefaultOrder.end(), id) != kDefaultOrder.end(); }

}  // namespace

uint32_t DefaultBandStyle(int id) {
  switch (id) {
    case kBandMenuBar: return kBandStyleFixedBitmap;
    // The busy band gets 0x22, and the view-select and tools bands get 0x21, so each of those two
    // starts a new row.
    case kBandBusy: return kBandStyleFixedBitmap | kBandStyleFixedSize;
    case kBandViewSelect:
    case kBandToolsBar: return kBandStyleFixedBitmap | kBandStyleBreak;
    default: return 0;
  }
}

std::vector<BandSetting> ReadBands(platform::Profile& profile) {
  std::vector<BandSetting> bands;
  auto placed = [&](int id) {
    return std::any_of(bands.begin(), bands.end(), [id](const BandSetting& b) { return b.id == id; });
  };
  for (int position = 0; position < kBandCount; ++position) {
    const std::string key = BandKey(position);
    int id = static_cast<int>(profile.GetProfileInt(key, "ID", 0));
    // Example: IDs 129, 129, none and 999 in Bar0-3 give the tools band (129), skip the repeat,
    // take Bar2's default view-select band (154) and skip 999. The menu band (128) and busy band
    // (155) are then appended.
    if (id == 0) id = kDefaultOrder[static_cast<size_t>(position)];
    if (!IsBand(id) || placed(id)) continue;
    const auto width = static_cast<int>(profile.GetProfileInt(key, "Width", kUnsetWidth));
    uint32_t style = profile.GetProfileInt(key, "Style", 0);
    bands.push_back({id, width, style != 0 ? style : DefaultBandStyle(id)});
  }
  for (int id : kDefaultOrder)
    if (!placed(id)) bands.push_back({id, static_cast<int>(kUnsetWidth), DefaultBandStyle(id)});
  return bands;
}

void WriteBands(platform::Profile& profile, const std::vector<BandSetting>& bands) {
  // Writes at most four positions, and keys beyond bands.size() keep their old values.
  for (size_t i = 0; i < bands.size() && i < kBandCount; ++i) {
    const std::string key = BandKey(static_cast<int>(i));
    profile.WriteProfileInt(key, "ID", static_cast<uint32_t>(bands[i].id));
    profile.WriteProfileInt(key, "Width", static_cast<uint32_t>(bands[i].width));
    profile.WriteProfileInt(key, "Style", bands[i].style);
  }
}

FrameFlags DecodeFlags(uint32_t flags) {
  FrameFlags decoded;
  decoded.tree_hidden = flags & kFlagTreeHidden;
  // Per-port mode is on after creation and a stored bit only confirms it.
  decoded.per_port = true;
  decoded.multi_select = flags & kFlagMultiSelect;
  // List wins when both style bits are set. With neither bit set the Details default stays, and
  // kFlagReport is not looked at.
  if (flags & kFlagListStyle) decoded.list_style = ListStyle::List;
  else if (flags & kFlagLargeIcons) decoded.list_style = ListStyle::LargeIcons;
  return decoded;
}

uint32_t EncodeFlags(uint32_t previous, const FrameFlags& flags) {
  // Example: a previous value of 0x113 with tree hidden, per-port and Details gives 0x100 | 0x1 |
  // 0x2 | 0x40 = 0x143. The old low byte is rebuilt, not merged.
  uint32_t value = previous & kFlagsKeptMask;
  if (flags.tree_hidden) value |= kFlagTreeHidden;
  if (flags.per_port) value |= kFlagPerPort;
  if (flags.multi_select) value |= kFlagMultiSelect;
  switch (flags.list_style) {
    case ListStyle::List: value |= kFlagListStyle; break;
    case ListStyle::LargeIcons: value |= kFlagLargeIcons; break;
    case ListStyle::Details: value |= kFlagReport; break;
  }
  return value;
}

Rect DefaultRect(const Rect& screen) {
  const int width = std::min(kDefaultWidth, screen.width()), height = std::min(kDefaultHeight, screen.height());
  // On a 1920x1080 screen at the origin this gives {400, 220, 1520, 860}. On a screen 1024 wide,
  // left is the screen's own left.
  const int left = screen.left + (screen.width() - width) / 2, top = screen.top + (screen.height() - height) / 2;
  return {left, top, left + width, top + height};
}

Rect PlaceOnScreens(const Rect& stored, const std::vector<Rect>& screens) {
  if (screens.empty()) return stored;
  if (stored.width() > 0 && stored.height() > 0) {
    // The middle of the title bar is where the user grabs the window.
    const int grip_x = stored.left + stored.width() / 2, grip_y = stored.top + kGrip / 2;
    for (const Rect& screen : screens) {
      // The first screen holding the grip point wins, and the right and bottom edges are
      // exclusive.
      if (grip_x < screen.left || grip_x >= screen.right || grip_y < screen.top || grip_y >= screen.bottom) continue;
      Rect placed = stored;
      const int width = std::min(stored.width(), screen.width()), height = std::min(stored.height(), screen.height());
      // Example: {-500, 100, 500, 700} on screen {0, 0, 1920, 1080} has its grip at (0, 120) and
      // moves to {0, 100, 1000, 700}.
      placed.left = std::clamp(stored.left, screen.left, screen.right - width);
      placed.top = std::clamp(stored.top, screen.top, screen.bottom - height);
      placed.right = placed.left + width;
      placed.bottom = placed.top + height;
      return placed;
    }
  }
  return DefaultRect(screens.front());
}

int ClampSplitter(int stored, int window_width) {
  if (stored == 0) return 0;
  const int widest = std::max(kMinShownSplitter, window_width - kMinListWidth);
  // For a window 1000 wide, 950 becomes 190. For a window 200 wide, widest is 140, so 300 becomes
  // 140.
  if (stored < 0 || stored > widest) return std::min(kDefaultSplitter, widest);
  return stored;
}

int StatusIconId(int level, bool status_icons_on) {
  constexpr int kIconNormal = 128, kIconError = 143, kIconWarning = 144, kIconUnknown = 145;
  if (!status_icons_on || level == 0) return kIconNormal;
  switch (level) {
    case 2:
    case 4: return kIconWarning;
    case 3: return kIconError;
    // Any level other than 0, 2, 3 and 4 takes the unknown icon.
    default: return kIconUnknown;
  }
}

}  // namespace frame
