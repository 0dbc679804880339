#pragma once
// The window rectangle a "/new" instance starts with: the stored size (or the
// default 620 x 440 centred on the desktop) moved to the top-left corner.

#include "platform/profile.h"

namespace app {

struct StoredRect {
  int left, top, right, bottom;
};

// Reads General\Left, Top, Right, Bottom (defaults centred on a desktop of
// width x height), writes Left = Top = 0 and Right, Bottom = the size, and
// returns what it wrote.
StoredRect ResetWindowRectForNewInstance(platform::Profile& profile, int desktop_width, int desktop_height);

}  // namespace app
