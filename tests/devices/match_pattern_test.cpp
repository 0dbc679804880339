#include "devices/match_pattern.h"

#include <gtest/gtest.h>

namespace {

TEST(MatchPatternTest, WholeValueWildcardMatch) {
  struct Case {
    const char* value;
    const char* pattern;
    bool match;
  } cases[] = {
      {"ABC", "ABC", true},
      {"abc", "ABC", true},            // case is ignored
      {"ABC", "AB*BC", false},         // the two B's cannot share one character
      {"ABBC", "AB*BC", true},
      {"ABXBC", "AB*BC", true},
      {"AB", "AB*", true},             // a star also stands for nothing
      {"ABC", "A*", true},
      {"ABC", "*C", true},
      {"ABC", "*B", false},            // whole value, not a prefix
      {"ABC", "AB", false},
      {"10.0.0.9", "10.0.0.*", true},
      {"192.168.1.1", "10.0.0.*", false},
      {"AAAB", "*AAB", true},          // the backtrack must retry after a partial match
      {"MISSISSIPPI", "M*ISS*PI", true},
      {"MISSISSIPPI", "M*ISS*PX", false},
      {"", "*", false},                // "*" hides an empty value
      {"", "", true},
      {"X", "", false},
      {"X", "**", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(devices::MatchPattern(c.value, c.pattern), c.match) << c.value << " ~ " << c.pattern;
}

TEST(MatchPatternTest, LongValuesStayFast) {
  const std::string value(100000, 'A');
  EXPECT_FALSE(devices::MatchPattern(value, "*A*A*A*B"));
  EXPECT_TRUE(devices::MatchPattern(value + "B", "*A*A*A*B"));
}

}  // namespace
