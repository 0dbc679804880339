/*
 * Keeps the installed prompt in an atomic pointer; while it is null, the standard-error prompt
 * answers.
 */
#include "platform/prompt.h"

#include <atomic>

#include "platform/stderr_prompt.h"

namespace platform {
namespace {

StderrPrompt g_stderr_prompt;
std::atomic<Prompt*> g_prompt{nullptr};

}  // namespace

// Answers Cancel with an empty value.
TextAnswer Prompt::AskText(const TextRequest&) { return {}; }

Prompt& CurrentPrompt() {
  Prompt* prompt = g_prompt.load();
  return prompt ? *prompt : g_stderr_prompt;
}

void SetPrompt(Prompt* prompt) { g_prompt.store(prompt); }

}  // namespace platform
