/*
 * Implements the windowless prompt. Message boxes and notices are printed to standard error as
 * "title: text". A box returns the answer DefaultAnswer picks for its buttons, and file dialogs
 * return nullopt as if cancelled.
 */
#include "platform/stderr_prompt.h"

#include <cstdio>
#include <mutex>

namespace platform {
namespace {

std::mutex g_output_mutex;  // one message per line even from several threads

void Print(const std::string& title, const std::string& text) {
  std::lock_guard guard(g_output_mutex);
  std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}

}  // namespace

Answer DefaultAnswer(Buttons buttons) {
  switch (buttons) {
    case Buttons::Ok:
    case Buttons::OkCancel: return Answer::Ok;
    case Buttons::AbortRetryIgnore: return Answer::Abort;
    case Buttons::YesNoCancel:
    case Buttons::YesNo: return Answer::Yes;
    case Buttons::RetryCancel: return Answer::Retry;
  }
  // Reached only for a Buttons value outside the listed ones.
  return Answer::Ok;
}

// The icon is not printed.
Answer StderrPrompt::MessageBox(const std::string& text, const std::string& title, Buttons buttons, Icon) {
  Print(title, text);
  return DefaultAnswer(buttons);
}

void StderrPrompt::Notify(const std::string& text, const std::string& title, Icon) { Print(title, text); }

std::optional<std::string> StderrPrompt::OpenFileName(const FileDialogRequest&) { return std::nullopt; }
std::optional<std::string> StderrPrompt::SaveFileName(const FileDialogRequest&) { return std::nullopt; }

}  // namespace platform
