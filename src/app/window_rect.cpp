/*
 * Reads the stored main-window rectangle from the profile's General section, keeps only its width
 * and height, and writes it back anchored at the origin. Entries that are missing fall back to a
 * 620 x 440 rectangle centred on the desktop.
 */
#include "app/window_rect.h"

#include "app/app_settings.h"

namespace app {
namespace {

constexpr int kHalfWidth = 310;
constexpr int kHalfHeight = 220;

int ReadInt(platform::Profile& profile, const char* name, int default_value) {
  return static_cast<int32_t>(profile.GetProfileInt(kSectionGeneral, name, static_cast<uint32_t>(default_value)));
}

void WriteInt(platform::Profile& profile, const char* name, int value) {
  profile.WriteProfileInt(kSectionGeneral, name, static_cast<uint32_t>(value));
}

}  // namespace

StoredRect ResetWindowRectForNewInstance(platform::Profile& profile, int desktop_width, int desktop_height) {
  const int cx = desktop_width / 2, cy = desktop_height / 2;
  StoredRect stored{ReadInt(profile, "Left", cx - kHalfWidth), ReadInt(profile, "Top", cy - kHalfHeight),
                    ReadInt(profile, "Right", cx + kHalfWidth), ReadInt(profile, "Bottom", cy + kHalfHeight)};
  // Example: a 1920 x 1080 desktop with nothing stored gives 650, 320, 1270, 760, which is written
  // and returned as 0, 0, 620, 440.
  StoredRect reset{0, 0, stored.right - stored.left, stored.bottom - stored.top};
  WriteInt(profile, "Left", reset.left);
  WriteInt(profile, "Top", reset.top);
  WriteInt(profile, "Right", reset.right);
  WriteInt(profile, "Bottom", reset.bottom);
  return reset;
}

}  // namespace app
