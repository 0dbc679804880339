/*
 * Implements the scripted test prompt. One mutex guards the three answer queues and the record of
 * questions, so tests may queue answers while dialogs are shown from other threads. Each dialog
 * first appends what it was asked to the record, then takes the front of its own queue. Answers
 * are therefore used in the order they were added, and message boxes, text questions and file
 * dialogs never take each other's answers.
 */
#include "platform/scripted_prompt.h"

#include "platform/stderr_prompt.h"

namespace platform {

void ScriptedPrompt::AddAnswer(Answer answer) {
  std::lock_guard guard(mutex_);
  answers_.push_back(answer);
}

void ScriptedPrompt::AddFileName(std::optional<std::string> name) {
  std::lock_guard guard(mutex_);
  file_names_.push_back(std::move(name));
}

void ScriptedPrompt::AddTextAnswer(TextAnswer answer) {
  std::lock_guard guard(mutex_);
  text_answers_.push_back(std::move(answer));
}

// Returns a copy taken under the lock, so the caller can inspect it while other threads keep
// asking.
std::vector<AskedQuestion> ScriptedPrompt::asked() const {
  std::lock_guard guard(mutex_);
  return asked_;
}

Answer ScriptedPrompt::MessageBox(const std::string& text, const std::string& title, Buttons buttons, Icon icon) {
  std::lock_guard guard(mutex_);
  asked_.push_back({AskedQuestion::Kind::MessageBox, text, title, buttons, icon, {}});
  // An empty queue falls back to the default for the button set, e.g. Answer::Yes for
  // Buttons::YesNo.
  if (answers_.empty()) return DefaultAnswer(buttons);
  Answer answer = answers_.front();
  answers_.pop_front();
  return answer;
}

void ScriptedPrompt::Notify(const std::string& text, const std::string& title, Icon icon) {
  std::lock_guard guard(mutex_);
  // A notice uses up no answer; Buttons::Ok only fills the record.
  asked_.push_back({AskedQuestion::Kind::Notify, text, title, Buttons::Ok, icon, {}});
}

TextAnswer ScriptedPrompt::AskText(const TextRequest& request) {
  std::lock_guard guard(mutex_);
  AskedQuestion question{AskedQuestion::Kind::Text, request.text, request.title, Buttons::OkCancel, Icon::None, request};
  asked_.push_back(std::move(question));
  if (text_answers_.empty()) return {};
  TextAnswer answer = text_answers_.front();
  text_answers_.pop_front();
  return answer;
}

std::optional<std::string> ScriptedPrompt::NextFileName(AskedQuestion::Kind kind, const FileDialogRequest& request) {
  std::lock_guard guard(mutex_);
  // A file dialog has no message, so the request title fills both text and title.
  asked_.push_back({kind, request.title, request.title, Buttons::OkCancel, Icon::None, {}});
  if (file_names_.empty()) return std::nullopt;
  auto name = file_names_.front();
  file_names_.pop_front();
  return name;
}

std::optional<std::string> ScriptedPrompt::OpenFileName(const FileDialogRequest& request) {
  return NextFileName(AskedQuestion::Kind::OpenFile, request);
}

std::optional<std::string> ScriptedPrompt::SaveFileName(const FileDialogRequest& request) {
  return NextFileName(AskedQuestion::Kind::SaveFile, request);
}

}  // namespace platform
