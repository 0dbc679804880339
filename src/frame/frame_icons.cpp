/*
 * Builds QIcons from the desktop theme or from the program's compiled-in PNG resources. A 1x file
 * and a larger file are added so QIcon can pick by the size asked for.
 */
#include "frame/frame_icons.h"

#include <QString>

// Kept outside the namespace because Q_INIT_RESOURCE may not be used inside one.
static void InitIconResources() { Q_INIT_RESOURCE(icons); }

namespace frame {
namespace {

QIcon Fallback(const QString& name) {
  InitIconResources();  // the resources live in a static library
  QIcon icon;
  icon.addFile(":/icons/" + name + ".png");
  icon.addFile(":/icons/" + name + "@2x.png");
  return icon;
}

}  // namespace

QIcon ThemeIcon(const char* theme_name, const char* fallback) {
  return QIcon::fromTheme(QString::fromLatin1(theme_name), Fallback(QString::fromLatin1(fallback)));
}

QIcon ProgramIcon(int icon_id) {
  QString variant;
  switch (icon_id) {
    case 143: variant = "-error"; break;
    case 144: variant = "-warning"; break;
    case 145: variant = "-unknown"; break;
    default: break;
  }
  InitIconResources();
  QIcon icon;
  // Id 143 gives ":/icons/corvane-error-32.png" and its -64 twin. Id 128 and any unlisted id get
  // the plain files.
  icon.addFile(":/icons/corvane" + variant + "-32.png");
  icon.addFile(":/icons/corvane" + variant + "-64.png");
  return icon;
}

QIcon LevelIcon(int level) {
  static const char* const kNames[] = {"level-good", "level-warning", "level-error", "level-update"};
  if (level < 1 || level > 4) return {};
  return Fallback(QString::fromLatin1(kNames[level - 1]));
}

}  // namespace frame
