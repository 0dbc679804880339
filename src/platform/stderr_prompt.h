#pragma once
// The prompt of runs without windows: writes each question and notice to
// standard error and answers with the box's default (first) button.

#include "platform/prompt.h"

namespace platform {

// The answer of a box's first button: what pressing Enter would choose.
Answer DefaultAnswer(Buttons buttons);

class StderrPrompt final : public Prompt {
 public:
  Answer MessageBox(const std::string& text, const std::string& title, Buttons buttons, Icon icon) override;
  void Notify(const std::string& text, const std::string& title, Icon icon) override;
  std::optional<std::string> OpenFileName(const FileDialogRequest& request) override;
  std::optional<std::string> SaveFileName(const FileDialogRequest& request) override;
};

}  // namespace platform
