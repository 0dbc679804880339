#pragma once
// First-run import of the settings files of the older 16-bit utility
// ("MALVIKNW.INI", "MALVIKIP.INI" in the Windows directory stand-in) into the
// settings, after asking the user for each file found.

#include <string>

#include "platform/profile.h"

namespace app {

// $CORVANE_WINDIR, else $XDG_CONFIG_HOME, else ~/.config.
std::string WindowsDirectory();

// Imports both files from `windows_dir`; the question goes to the current
// prompt with `title` as its caption.
void LegacyImport(platform::Profile& profile, const std::string& windows_dir, const std::string& title);

}  // namespace app
