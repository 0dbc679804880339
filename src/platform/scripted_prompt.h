#pragma once
// A prompt for tests: answers from a script, records every question. Safe to
// use from several threads. Install it for a scope with ScopedPrompt.

#include <deque>
#include <mutex>
#include <vector>

#include "platform/prompt.h"

namespace platform {

struct AskedQuestion {
  enum class Kind { MessageBox, Notify, OpenFile, SaveFile, Text } kind = Kind::MessageBox;
  std::string text;  // the dialog title for file dialogs
  std::string title;
  Buttons buttons = Buttons::Ok;
  Icon icon = Icon::None;
  TextRequest text_request;  // for Kind::Text
};

class ScriptedPrompt final : public Prompt {
 public:
  // Queues the answer of the next message box; without one the box's default
  // button answers.
  void AddAnswer(Answer answer);
  // Queues the result of the next file dialog (nullopt: cancelled).
  void AddFileName(std::optional<std::string> name);
  // Queues the answer of the next text question; without one it is cancelled.
  void AddTextAnswer(TextAnswer answer);
  std::vector<AskedQuestion> asked() const;

  Answer MessageBox(const std::string& text, const std::string& title, Buttons buttons, Icon icon) override;
  void Notify(const std::string& text, const std::string& title, Icon icon) override;
  TextAnswer AskText(const TextRequest& request) override;
  std::optional<std::string> OpenFileName(const FileDialogRequest& request) override;
  std::optional<std::string> SaveFileName(const FileDialogRequest& request) override;

 private:
  std::optional<std::string> NextFileName(AskedQuestion::Kind kind, const FileDialogRequest& request);

  mutable std::mutex mutex_;
  std::deque<Answer> answers_;
  std::deque<std::optional<std::string>> file_names_;
  std::deque<TextAnswer> text_answers_;
  std::vector<AskedQuestion> asked_;
};

// Makes `prompt` the current prompt until the end of the scope.
class ScopedPrompt {
 public:
  explicit ScopedPrompt(Prompt& prompt) { SetPrompt(&prompt); }
  ~ScopedPrompt() { SetPrompt(nullptr); }
  ScopedPrompt(const ScopedPrompt&) = delete;
  ScopedPrompt& operator=(const ScopedPrompt&) = delete;
};

}  // namespace platform
