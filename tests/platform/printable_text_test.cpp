// Text from files and the network made safe for a terminal.
#include "platform/printable_text.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(PrintableText, EscapesWhatCouldMoveTheCursorOrStartALine) {
  const struct {
    std::string in;
    const char* out;
  } cases[] = {
      {"plain COM7 9100", "plain COM7 9100"},
      {"two\nlines\r\ttab", "two\\nlines\\r\\ttab"},
      {"\x1b[2J\x7f", "\\x1b[2J\\x7f"},
      {std::string("cut\0here", 8), "cut\\x00here"},
      {"back\\slash", "back\\\\slash"},
      {"Gr\xc3\xb6\xc3\x9f" "e \xe2\x82\xac", "Gr\xc3\xb6\xc3\x9f" "e \xe2\x82\xac"},  // UTF-8 stays
      {"\xc2\x9b" "31m", "\\xc2\\x9b31m"},                                         // C1 control (CSI)
      {"\xff\xc3", "\\xff\\xc3"},                                                 // not UTF-8
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                                         // a surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(PrintableText(c.in), c.out) << c.out;
}

}  // namespace
}  // namespace platform
