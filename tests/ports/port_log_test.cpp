// The port log: its switch, the pending text and the exact line formats.

#include <gtest/gtest.h>

#include "ports/port_log.h"

namespace ports {
namespace {

// Lines added before SetLogging(true) are dropped, not held back for later.
TEST(PortLog, CollectsOnlyWhileOnAndEveryLineStartsWithALineBreak) {
  PortLog log;
  log.Add("ignored");
  EXPECT_EQ(log.TakePending(), "");
  log.SetLogging(true);
  log.Add(RingLine());
  log.Add(DcbProcessedLine());
  // Each line gets a leading CR LF in the pending text, and TakePending empties it, so the second
  // take is empty.
  EXPECT_EQ(log.TakePending(), "\r\nRing event occurred\r\nDCB structure processed.");
  EXPECT_EQ(log.TakePending(), "");
  // last_line keeps the newest line without its line break.
  EXPECT_EQ(log.last_line(), "DCB structure processed.");
}

TEST(PortLog, AnObserverTakesTheLinesInsteadOfThePendingText) {
  PortLog log;
  std::vector<std::string> seen;
  // The observer gets each line bare, without the CR LF.
  log.SetObserver([&](const std::string& line) { seen.push_back(line); });
  log.SetLogging(true);
  log.Add(RingLine());
  log.Add(DcbProcessedLine());
  EXPECT_EQ(seen, (std::vector<std::string>{"Ring event occurred", "DCB structure processed."}));
  EXPECT_EQ(log.TakePending(), "") << "nobody takes the pending text of an observed log: it must not grow";
  EXPECT_EQ(log.last_line(), "DCB structure processed.");
}

TEST(PortLog, LineFormats) {
  const uint8_t command[] = {0xFF, 0xFD, 0x2C};
  // Only PortClosedLine ends with CR LF, which leaves a blank line after it; the Telnet line
  // writes each byte as 0x with two hex digits and a trailing space; a flow limit of -1 prints as
  // its 32-bit two's-complement form 0xFFFFFFFF; and the baud line has two spaces before modified.
  const std::pair<std::string, std::string> cases[] = {
      {PortOpenedLine("COM7"), "*** Virtual port (COM7) opened ***"},
      {PortClosedLine("COM7"), "*** Virtual port (COM7) closed ***\r\n"},
      {GotBytesLine(128), "Got 128 byte(s) from remote device"},
      {PortReceivedLine(5), "Port received 5 byte(s)."},
      {TelnetCommandLine(command, 3), "Received Telnet command from server:\r\n\t0xFF 0xFD 0x2C "},
      {BaudRateLine(9600), "Baudrate  modified (9600)"},
      {LineControlLine({1, 4, 7}), "Line control changed:\r\n   StopBits: 1 Parity: 4 WrdLen: 7"},
      {FlowControlLine({0x01, 0x43, 2048, -1}),
       "Flow control params changed:\r\n   Hand: 0x00000001 Repl: 0x00000043 XON lim:0x00000800 "
       "XOFF lim: 0xFFFFFFFF"},
      {SpecialCharsLine({0x04, 0, 0, 0, 0x11, 0x13}),
       "Special characters set:\r\n   EOF: 0x00000004 ERR: 0x00000000 BRK: 0x00000000 EVN: "
       "0x00000000 XON: 0x00000011 XOFF 0x00000013"},
      {TimeoutsLine({1, 2, 3, 4, 0xFFFFFFFF}),
       "Serial timeouts modified:\r\n   RdInt: 0x00000001 RdMul: 0x00000002 RdCon: 0x00000003 "
       "WrMul: 0x00000004 WrCon: 0xFFFFFFFF"},
      {RtsLine(true), "RTS line set (On)"},
      {DtrLine(false), "DTR line set (Off)"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

// A log that nobody takes keeps about its newest megabyte, whole lines, and
// says how many older lines it dropped.
TEST(PortLog, PendingTextKeepsTheNewestMegabyte) {
  PortLog log;
  log.SetLogging(true);
  const int lines = 100000;
  // About 4 MB in all, well past the limit, so old lines have to go.
  for (int i = 0; i < lines; ++i) log.Add(GotBytesLine(i));  // about 40 bytes each
  const std::string text = log.TakePending();
  EXPECT_LE(text.size(), PortLog::kMaxPending);
  EXPECT_GT(text.size(), PortLog::kMaxPending / 2);
  // The newest line must survive whole at the very end.
  const std::string newest = std::string(kLogLineBreak) + GotBytesLine(lines - 1);
  EXPECT_EQ(text.substr(text.size() - newest.size()), newest);
  const std::string head = "\r\n*** ";
  // A marker opens the text: CR LF, three asterisks and a space, then the count of dropped lines,
  // which stoull reads up to the first non-digit.
  ASSERT_EQ(text.rfind(head, 0), 0u) << text.substr(0, 80);
  const uint64_t dropped = std::stoull(text.substr(head.size()));
  // Line i reads Got i byte(s), so if 75000 lines were dropped, the first line kept, the one after
  // the marker, must read Got 75000.
  EXPECT_EQ(text.find("\r\nGot " + std::to_string(dropped) + " byte(s)"), text.find(kLogLineBreak, 2))
      << "the first line kept follows the dropped ones";
  // The take cleared the pending text whether it had been trimmed or not.
  EXPECT_EQ(log.TakePending(), "");
}

}  // namespace
}  // namespace ports
