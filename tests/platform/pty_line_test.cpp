// Each termios change a program makes raises one event naming exactly the
// groups that changed, with the settings after the change.
#include "platform/pty_line.h"

#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

#include "platform/baud_rate.h"
#include "pty_test_support.h"

namespace {

using platform::PtyEvent;
using platform::PtyLine;
using Kind = platform::PtyEvent::Kind;
using namespace std::chrono_literals;

struct LineCase {
  const char* name;
  std::function<void(termios&)> change;  // applied with tcsetattr by the program
  uint32_t baud = 0;                     // then set as a number when not 0
  int expect_errno = 0;                  // what tcsetattr reports
  uint32_t expect_changed = 0;           // 0: no event at all
  std::function<bool(const PtyLine&)> expect_line = [](const PtyLine&) { return true; };
};

const LineCase kCases[] = {
    {"standard baud", [](termios& t) { cfsetspeed(&t, B9600); }, 0, 0, platform::kBaudChanged,
     [](const PtyLine& l) { return l.baud == 9600; }},
    {"baud no classic constant names", [](termios&) {}, 250000, 0, platform::kBaudChanged,
     [](const PtyLine& l) { return l.baud == 250000; }},
    {"two stop bits", [](termios& t) { t.c_cflag |= CSTOPB; }, 0, 0, platform::kFramingChanged,
     [](const PtyLine& l) { return l.stop_bits == 2 && l.data_bits == 8; }},
    {"hardware flow control", [](termios& t) { t.c_cflag |= CRTSCTS; }, 0, 0, platform::kFlowChanged,
     [](const PtyLine& l) { return l.rts_cts && !l.ixon && !l.ixoff; }},
    {"XON/XOFF both ways", [](termios& t) { t.c_iflag |= IXON | IXOFF; }, 0, 0,
     platform::kFlowChanged, [](const PtyLine& l) { return l.ixon && l.ixoff && !l.rts_cts; }},
    {"flow control characters", [](termios& t) { t.c_cc[VSTART] = 0x01; t.c_cc[VSTOP] = 0x02; }, 0, 0,
     platform::kCharsChanged, [](const PtyLine& l) { return l.xon_char == 1 && l.xoff_char == 2; }},
    {"several settings in one call are one event",
     [](termios& t) { cfsetspeed(&t, B4800); t.c_cflag |= CSTOPB | CRTSCTS; }, 0, 0,
     platform::kBaudChanged | platform::kFramingChanged | platform::kFlowChanged,
     [](const PtyLine& l) { return l.baud == 4800 && l.stop_bits == 2 && l.rts_cts; }},
    // The pty forces 8 data bits and no parity. Asked alone, the program is told EINVAL ...
    {"seven data bits alone are refused", [](termios& t) { t.c_cflag = (t.c_cflag & ~CSIZE) | CS7; },
     0, EINVAL, 0},
    {"parity alone is refused", [](termios& t) { t.c_cflag |= PARENB; }, 0, EINVAL, 0},
    // ... and asked with other settings, those others still reach the port.
    {"seven data bits, even parity, 2400 baud, two stop bits",
     [](termios& t) {
       t.c_cflag = (t.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB;
       cfsetspeed(&t, B2400);
     },
     0, 0, platform::kBaudChanged | platform::kFramingChanged,
     [](const PtyLine& l) {
       return l.baud == 2400 && l.stop_bits == 2 && l.data_bits == 8 &&
              l.parity == platform::Parity::None;
     }},
    {"a change that changes nothing", [](termios&) {}, 0, 0, 0},
    {"echo and canonical mode are not line settings", [](termios& t) { t.c_lflag |= ECHO | ICANON; },
     0, 0, 0},
};

TEST(PtyLine, EachChangeRaisesOneEventForWhatChanged) {
  for (const LineCase& c : kCases) {
    SCOPED_TRACE(c.name);
    pty_test::PortFixture f;
    int fd = f.OpenLink();
    ASSERT_GE(fd, 0);
    f.port.TakeEvents();  // Opened
    termios tio{};
    ASSERT_EQ(tcgetattr(fd, &tio), 0);
    c.change(tio);
    errno = 0;
    int result = tcsetattr(fd, TCSANOW, &tio);
    EXPECT_EQ(result == 0 ? 0 : errno, c.expect_errno);
    if (c.baud) {
      ASSERT_EQ(platform::SetBaudRate(fd, c.baud), 0);
    }

    // Wait past a few termios polls so that a second, wrong event would show too.
    auto events = f.Settle(c.expect_changed ? 300ms : 200ms);
    std::vector<PtyEvent> line_events;
    for (const auto& e : events)
      if (e.kind == Kind::LineChanged) line_events.push_back(e);
    if (c.expect_changed == 0) {
      EXPECT_TRUE(line_events.empty());
    } else {
      ASSERT_EQ(line_events.size(), 1u);
      EXPECT_EQ(line_events[0].changed, c.expect_changed);
      EXPECT_TRUE(c.expect_line(line_events[0].line));
    }
    close(fd);
  }
}

}  // namespace
