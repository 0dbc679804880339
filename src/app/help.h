#pragma once
// Help requests open local HTML pages: <program dir>/help/index.html, with the
// context as the anchor "context-<n>". Contexts above 100 (the automatic
// command and window contexts) all open context 5.

#include <QUrl>
#include <string>

namespace app {

inline constexpr int kHelpContentsContext = 0;
inline constexpr int kHelpStatusWindowContext = 24;

int EffectiveHelpContext(int context);
QUrl HelpPageUrl(const std::string& program_dir, int context);
// Opens the page in the desktop's browser; false when that failed.
bool OpenHelp(const std::string& program_dir, int context);

}  // namespace app
