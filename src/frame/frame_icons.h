#pragma once
// Icons of the tool bars, menus and status: the desktop theme's icon when it
// has one, else the fallback drawn for the program (res/icons, 1x and 2x).

#include <QIcon>

namespace frame {

// The theme's `theme_name`, else res/icons/<fallback>.png with its @2x twin.
QIcon ThemeIcon(const char* theme_name, const char* fallback);
// The program's own icon for a window icon id (128 normal, 143 error, 144
// warning, 145 unknown; see StatusIconId).
QIcon ProgramIcon(int icon_id = 128);
// The icon of a device status level 1-4 (good, warning, error, update); null
// for other levels.
QIcon LevelIcon(int level);

}  // namespace frame
