#pragma once
// The GUI's prompt: message boxes and file dialogs shown on the user-interface
// thread whatever thread asks. MessageBox and the file dialogs block the
// asking thread until the user answers; Notify shows a box and returns at once.
// The box's owner is the window active when it is shown (none if none is).

#include <QObject>

#include "platform/prompt.h"

namespace app {

class QtPrompt final : public QObject, public platform::Prompt {
  Q_OBJECT
 public:
  // Must be created on the user-interface thread.
  QtPrompt();

  platform::Answer MessageBox(const std::string& text, const std::string& title, platform::Buttons buttons,
                              platform::Icon icon) override;
  void Notify(const std::string& text, const std::string& title, platform::Icon icon) override;
  platform::TextAnswer AskText(const platform::TextRequest& request) override;
  std::optional<std::string> OpenFileName(const platform::FileDialogRequest& request) override;
  std::optional<std::string> SaveFileName(const platform::FileDialogRequest& request) override;

 private:
  // Runs `show` on the user-interface thread and waits for it.
  template <typename Result, typename Show>
  Result OnUiThread(Show show);
};

}  // namespace app
