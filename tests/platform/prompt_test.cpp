/*
 * Tests the prompt returned by CurrentPrompt. By default it prints "title: text" to standard
 * error, answers with the first button of each set and offers no file name. A ScriptedPrompt
 * installed through ScopedPrompt returns queued answers on any thread, answers Yes once its script
 * runs out, and records every question.
 */
#include "platform/prompt.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/scripted_prompt.h"
#include "platform/stderr_prompt.h"

namespace platform {
namespace {

TEST(Prompt, StandardErrorPromptPrintsAndAnswersWithTheFirstButton) {
  struct Case {
    Buttons buttons;
    Answer answer;
  } cases[] = {{Buttons::Ok, Answer::Ok},         {Buttons::OkCancel, Answer::Ok},
               {Buttons::YesNo, Answer::Yes},     {Buttons::YesNoCancel, Answer::Yes},
               {Buttons::RetryCancel, Answer::Retry}, {Buttons::AbortRetryIgnore, Answer::Abort}};
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(CurrentPrompt().MessageBox("Reset the Server?", "Corvane", c.buttons, Icon::Question), c.answer);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Corvane: Reset the Server?\n");
  }
  // With an empty options object, the default prompt returns no file name.
  EXPECT_FALSE(CurrentPrompt().OpenFileName({}));
}

TEST(Prompt, ScriptedPromptAnswersInOrderFromAnyThreadAndRecords) {
  ScriptedPrompt script;
  ScopedPrompt installed(script);
  script.AddAnswer(Answer::No);
  script.AddFileName("/tmp/list.txt");
  Answer first{};
  // The thread is joined at once so that first is set before the check, and asking from another
  // thread still reaches the installed script.
  std::thread([&] { first = CurrentPrompt().MessageBox("q1", "t", Buttons::YesNo, Icon::Question); }).join();
  EXPECT_EQ(first, Answer::No);
  EXPECT_EQ(CurrentPrompt().MessageBox("q2", "t", Buttons::YesNo, Icon::Question), Answer::Yes) << "script used up";
  CurrentPrompt().Notify("note", "t", Icon::Error);
  EXPECT_EQ(CurrentPrompt().SaveFileName({"Save Current List", "", ""}), "/tmp/list.txt");
  // Four records: the two message boxes, the Notify and the save dialog, in call order.
  auto asked = script.asked();
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked[0].text, "q1");
  EXPECT_EQ(asked[2].kind, AskedQuestion::Kind::Notify);
  EXPECT_EQ(asked[3].kind, AskedQuestion::Kind::SaveFile);
}

}  // namespace
}  // namespace platform
