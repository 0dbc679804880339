#pragma once
// The one interface through which the program asks the user something: message
// boxes and file dialogs. The GUI installs a Qt implementation, tests a scripted
// one, headless runs one that writes to standard error. Callable from any thread;
// implementations hand the question to the thread that may show it.

#include <optional>
#include <string>

namespace platform {

enum class Buttons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class Icon { None, Error, Question, Warning, Information };
// Values of the Windows answer codes, which callers compare against.
enum class Answer { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

// A question answered with a line of text typed into an edit field.
struct TextRequest {
  std::string text;   // the message above the field
  std::string title;
  std::string note;   // a line under the field
  std::string value;  // the field's first content
  size_t max_length = 0;        // characters the field takes
  bool offer_ignore = false;    // an "&Ignore" button beside OK and Cancel
};

struct TextAnswer {
  Answer answer = Answer::Cancel;  // Ok, Cancel or Ignore
  std::string value;               // the field's content on Ok
};

struct FileDialogRequest {
  std::string title;
  std::string filter;        // e.g. "Text files (*.txt)"
  std::string initial_path;  // directory or file name
  // Save dialogs: false when the caller asks about an existing file itself.
  bool confirm_overwrite = true;
};

class Prompt {
 public:
  virtual ~Prompt() = default;
  // Shows a message box and returns the answer (blocks the caller until answered).
  virtual Answer MessageBox(const std::string& text, const std::string& title, Buttons buttons,
                            Icon icon) = 0;
  // Shows a message box without waiting for the answer: used from port threads,
  // which must never block on the user.
  virtual void Notify(const std::string& text, const std::string& title, Icon icon) = 0;
  // Asks for a line of text. Without a way to ask (runs without windows) the
  // question is cancelled.
  virtual TextAnswer AskText(const TextRequest& request);
  virtual std::optional<std::string> OpenFileName(const FileDialogRequest& request) = 0;
  virtual std::optional<std::string> SaveFileName(const FileDialogRequest& request) = 0;
};

// The process-wide prompt. Never null: before one is installed, a prompt that
// writes to standard error and answers every question with its default button.
Prompt& CurrentPrompt();
void SetPrompt(Prompt* prompt);  // nullptr restores the standard-error prompt

}  // namespace platform
