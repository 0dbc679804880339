/*
 * Maps a help context to an anchor in a local HTML page under the program directory and hands that
 * file URL to the desktop. HelpPageUrl first folds contexts above 100 into the general one, and
 * OpenHelp only opens the result.
 */
#include "app/help.h"

#include <QDesktopServices>

namespace app {
namespace {

constexpr int kLastOwnContext = 100;
constexpr int kGeneralContext = 5;
constexpr char kHelpPage[] = "help/index.html";

}  // namespace

int EffectiveHelpContext(int context) { return context > kLastOwnContext ? kGeneralContext : context; }

QUrl HelpPageUrl(const std::string& program_dir, int context) {
  QUrl url = QUrl::fromLocalFile(QString::fromStdString(program_dir + kHelpPage));
  int effective = EffectiveHelpContext(context);
  // For example context 24 gives "#context-24", 150 gives "#context-5", and 0 opens the bare page.
  if (effective != kHelpContentsContext) url.setFragment(QStringLiteral("context-%1").arg(effective));
  return url;
}

bool OpenHelp(const std::string& program_dir, int context) {
  return QDesktopServices::openUrl(HelpPageUrl(program_dir, context));
}

}  // namespace app
