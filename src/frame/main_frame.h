#pragma once
// The main window as a plain frame: the branding title, File and Help menus, a
// status bar that shows the 0x8010 texts. It accepts the program's private
// messages from any thread (platform::MessageTarget) and handles them on the
// user-interface thread; what it does not handle itself it hands on through
// messageReceived, and menu commands through command.

#include <QMainWindow>
#include <QRect>

#include "platform/message_target.h"

namespace platform {
class Profile;
}

class CMainFrame : public QMainWindow, public platform::MessageTarget {
  Q_OBJECT
 public:
  explicit CMainFrame(const QString& title, const QString& display_name, QWidget* parent = nullptr);
  ~CMainFrame() override;

  // Queues the message for the user-interface thread. Safe from any thread.
  bool Post(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0) override;
  // Handles a message on the user-interface thread and returns its result (the
  // stand-in for SendMessage).
  intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
  // Queues a menu command, as posting WM_COMMAND does.
  void PostCommand(uint32_t command_id);

  // Places the window at the stored General\Left, Top, Right, Bottom when they
  // describe a rectangle, else centres it at 620 x 440.
  void ApplyStoredRect(platform::Profile& profile);
  // Shows the window as the user last left it, brought to the front.
  void Activate();

 signals:
  void command(uint32_t command_id);
  void messageReceived(uint32_t message, uintptr_t wParam, intptr_t lParam);

 private:
  void AddMenus(const QString& display_name);
};
