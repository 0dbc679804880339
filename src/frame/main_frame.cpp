#include "frame/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <memory>
#include <string>

#include "frame/frame_messages.h"
#include "platform/profile.h"
#include "res/string_table.h"

namespace {

constexpr int kDefaultWidth = 620;
constexpr int kDefaultHeight = 440;
constexpr char kSectionGeneral[] = "General";

}  // namespace

CMainFrame::CMainFrame(const QString& title, const QString& display_name, QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(title);
  AddMenus(display_name);
  statusBar()->showMessage(QString());
  resize(kDefaultWidth, kDefaultHeight);
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::AddMenus(const QString& display_name) {
  auto add = [this](QMenu* menu, const QString& text, uint32_t id, const QKeySequence& key = {}) {
    QAction* action = menu->addAction(text);
    action->setShortcut(key);
    connect(action, &QAction::triggered, this, [this, id] { emit command(id); });
  };
  QMenu* file = menuBar()->addMenu(tr("&File"));
  add(file, tr("E&xit"), frame::kCmdAppExit);
  QMenu* help = menuBar()->addMenu(tr("&Help"));
  add(help, tr("&Contents"), frame::kCmdHelpContents, QKeySequence(Qt::Key_F1));
  help->addSeparator();
  add(help, tr("&About %1...").arg(display_name), frame::kCmdAppAbout);
}

bool CMainFrame::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // Queued on this object: dropped, not run, if the window is gone first.
  return QMetaObject::invokeMethod(
      this, [this, message, wParam, lParam] { HandleMessage(message, wParam, lParam); }, Qt::QueuedConnection);
}

intptr_t CMainFrame::HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case frame::kMsgInstanceProbe:
      return frame::kInstanceProbeAnswer;
    case frame::kMsgStatusText: {
      std::unique_ptr<std::string> text(reinterpret_cast<std::string*>(lParam));
      QString shown = text ? QString::fromStdString(*text)
                           : QString::fromUtf8(res::LoadText(static_cast<uint32_t>(wParam)));
      statusBar()->showMessage(shown);
      break;
    }
    default:
      break;
  }
  emit messageReceived(message, wParam, lParam);
  return 0;
}

void CMainFrame::PostCommand(uint32_t command_id) {
  QMetaObject::invokeMethod(this, [this, command_id] { emit command(command_id); }, Qt::QueuedConnection);
}

void CMainFrame::ApplyStoredRect(platform::Profile& profile) {
  auto read = [&](const char* name) { return static_cast<int32_t>(profile.GetProfileInt(kSectionGeneral, name, 0)); };
  QRect stored(QPoint(read("Left"), read("Top")), QPoint(read("Right") - 1, read("Bottom") - 1));
  if (stored.width() > 0 && stored.height() > 0) {
    setGeometry(stored);
    return;
  }
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect area = screen->availableGeometry();
    move(area.center() - QPoint(kDefaultWidth / 2, kDefaultHeight / 2));
  }
}

void CMainFrame::Activate() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
  // The last active pop-up (a dialog of this window) comes to the top as well.
  if (QWidget* modal = QApplication::activeModalWidget()) {
    modal->raise();
    modal->activateWindow();
  }
}
