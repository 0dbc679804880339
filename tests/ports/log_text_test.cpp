// The status window's log text: bounded, saved with CR LF through a durable replace.
#include "ports/log_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/file_util.h"
#include "support/temp_dir.h"

namespace {

TEST(LogText, LineEndsBecomeCrLfOnce) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"\r\n*** Virtual port (COM7) opened ***", "\r\n*** Virtual port (COM7) opened ***"},
      {"a\nb", "a\r\nb"},
      {"a\rb", "a\r\nb"},
      {"closed ***\r\n\r\nnext", "closed ***\r\n\r\nnext"},
      {"\n\r", "\r\n\r\n"},  // LF then a lone CR: two line ends
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ports::WithCrLf(c.in), c.out) << c.in;
}

TEST(LogText, KeepsTheNewestWholeLinesUnderTheLimit) {
  std::string text;
  for (int i = 0; i < 1000; ++i) ports::AppendBoundedLog(text, "\r\nGot 12 byte(s) from remote device " + std::to_string(i), 4096);
  EXPECT_LE(text.size(), 4096u);
  EXPECT_EQ(text.rfind(std::string("\r\n") + ports::kLogLinesDropped, 0), 0u) << "the text says that lines went";
  EXPECT_NE(text.find("device 999"), std::string::npos);
  EXPECT_EQ(text.find("device 0\r"), std::string::npos);
  // Whole lines only: after the marker every line is complete.
  const size_t second = text.find("\r\n", 2);
  EXPECT_EQ(text.compare(second, 6, "\r\nGot "), 0);
}

TEST(LogText, ASaveReplacesTheWholeFileOrFails) {
  TempDir dir;
  const std::string path = dir.File("COM7PrtLog.txt");
  ASSERT_TRUE(ports::SaveLogText(path, "\r\na longer first log"));
  ASSERT_TRUE(ports::SaveLogText(path, "\nsecond"));
  EXPECT_EQ(platform::ReadWholeFile(path), "\r\nsecond") << "no tail of the old log is left";
  EXPECT_FALSE(ports::SaveLogText(path + "/below-a-file.txt", "x"));
  EXPECT_EQ(platform::ReadWholeFile(path), "\r\nsecond");
}

}  // namespace
