// CheckCommunities with a scripted prompt.

#include <gtest/gtest.h>

#include "platform/scripted_prompt.h"
#include "snmpmgr/device_queries.h"

namespace snmpmgr {
namespace {

using platform::Answer;
using platform::TextAnswer;

// CheckCommunities compares the entry with the pair given first. It prompts only for a community
// that differs: GET first, then SET, but only when the entry's SET is not empty. It returns
// accepted, read-only or cancelled.
TEST(CheckCommunities, PromptsOnlyForWhatDiffersAndMapsTheAnswers) {
  struct Case {
    const char* why;
    std::string entry_get, entry_set;
    std::vector<TextAnswer> answers;
    int want;
    size_t questions;
    std::string final_get, final_set;
  } cases[] = {
      {"same communities: no prompt", "public", "private", {}, kCommunitiesAccepted, 0, "public", "private"},
      {"empty Set: read-only without the SET prompt", "public", "", {}, kReadOnlyAccess, 0, "public", ""},
      {"wrong Get corrected, then an empty Set", "wrong", "", {{Answer::Ok, "public"}}, kReadOnlyAccess, 1,
       "public", ""},
      {"a wrong edit is asked again", "wrong", "private",
       {{Answer::Ok, "still-wrong"}, {Answer::Ok, "public"}}, kCommunitiesAccepted, 2, "public", "private"},
      {"Cancel on the GET prompt", "wrong", "private", {{Answer::Cancel, {}}}, kCommunitiesCancelled, 1, "wrong",
       "private"},
      {"Ignore on the SET prompt: read-only", "public", "wrong", {{Answer::Ignore, {}}}, kReadOnlyAccess, 1,
       "public", "wrong"},
      {"Cancel on the SET prompt", "public", "wrong", {{Answer::Cancel, {}}}, kCommunitiesCancelled, 1, "public",
       "wrong"},
      {"Set corrected", "public", "wrong", {{Answer::Ok, "private"}}, kCommunitiesAccepted, 1, "public", "private"},
  };
  for (const Case& c : cases) {
    platform::ScriptedPrompt prompt;
    for (const TextAnswer& a : c.answers) prompt.AddTextAnswer(a);
    // The entry is rebuilt for each case, so one case's edits never carry into the next.
    AccessEntry entry{kAddressIp, "10.0.0.1", c.entry_get, c.entry_set, nullptr};
    EXPECT_EQ(CheckCommunities({"public", "private"}, entry, prompt), c.want) << c.why;
    // The number of questions asked proves that a matching community raises no prompt.
    EXPECT_EQ(prompt.asked().size(), c.questions) << c.why;
    EXPECT_EQ(entry.get_community, c.final_get) << c.why;
    EXPECT_EQ(entry.set_community, c.final_set) << c.why;
  }
}

TEST(CheckCommunities, GetQuestionHidesIgnoreSetQuestionOffersItBothTake32Characters) {
  const std::string longest(32, 'c');
  platform::ScriptedPrompt prompt;
  prompt.AddTextAnswer({Answer::Ok, longest});
  // The answer is cut to the field's 32 characters, which makes it equal to the expected value and
  // ends the prompts.
  prompt.AddTextAnswer({Answer::Ok, longest + "x"});  // the field holds 32: the extra is cut
  AccessEntry entry{kAddressIp, "10.0.0.1", "old", "old", nullptr};
  EXPECT_EQ(CheckCommunities({longest, longest}, entry, prompt), kCommunitiesAccepted);
  auto asked = prompt.asked();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_NE(asked[0].text.find("GET community"), std::string::npos);
  EXPECT_FALSE(asked[0].text_request.offer_ignore);
  // The GET question opens with the entry's current community as its text.
  EXPECT_EQ(asked[0].text_request.value, "old");
  EXPECT_NE(asked[1].text.find("SET community"), std::string::npos);
  EXPECT_TRUE(asked[1].text_request.offer_ignore);
  EXPECT_EQ(asked[1].text_request.max_length, 32u);
  EXPECT_EQ(entry.set_community, longest);
}

}  // namespace
}  // namespace snmpmgr
