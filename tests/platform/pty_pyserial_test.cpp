// A real program (python3 with pyserial) uses the port the way terminal
// programs do: configures it, writes and reads every byte value, closes it.

#include <gtest/gtest.h>

#include "pty_test_support.h"
#include "support/child_process.h"

namespace {

using platform::PtyEvent;
using Kind = platform::PtyEvent::Kind;
using namespace std::chrono_literals;

// An absolute interpreter path: both the pyserial check and the child run this interpreter, not
// whatever python3 comes first on PATH.
constexpr char kPython[] = "/usr/bin/python3";

// Passed with -c, so sys.argv[1] is the link path that follows it in the child's arguments. The
// read of 256 bytes only succeeds because the test's serving loop echoes every byte back.
constexpr char kProgram[] = R"(
import sys, time, serial
link = sys.argv[1]
s = serial.Serial(link, 9600, stopbits=2, rtscts=True, timeout=5)
s.write(bytes(range(256)))
print("echo", s.read(256) == bytes(range(256)))
s.close()
time.sleep(0.2)  # a reopen within the watcher's latency would count as the same session
try:
    serial.Serial(link, 9600, stopbits=2, rtscts=True, bytesize=7, timeout=1)
    print("seven bits accepted")
except Exception as e:  # pyserial passes the termios error on as it is
    print("seven bits refused:", e)
)";

// Runs the import through the shell and counts only exit status 0 as installed; its error text is
// discarded.
bool HavePyserial() {
  std::string command = std::string(kPython) + " -c 'import serial' 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

TEST(PtyPyserial, ConfiguresEchoesEveryByteAndSeesSevenBitsRefused) {
  if (!HavePyserial()) GTEST_SKIP() << "python3-serial is not installed";
  pty_test::PortFixture f;
  // Create must have succeeded before the child touches the link.
  ASSERT_EQ(f.created, 0);
  test_support::ChildProcess program({kPython, "-c", kProgram, f.port.link_path()});
  ASSERT_TRUE(program.started());

  // Serve the port (echo what the program writes) until the program ends.
  std::vector<PtyEvent> events;
  // Bounds the serving loop, so a child that hangs fails the test instead of stalling it.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (program.running()) {
    if (std::chrono::steady_clock::now() > deadline) FAIL() << "the program did not finish";
    // Waits up to 10 ms for a message on the target, which paces the loop.
    f.target.Take(10ms);
    for (const auto& e : f.port.TakeEvents()) events.push_back(e);
    // The inner loop drains everything readable and echoes it, until Read returns 0.
    uint8_t chunk[1022];
    while (size_t n = f.port.Read(chunk, sizeof chunk)) ASSERT_EQ(f.port.Write(chunk, n), n);
  }
  // A last drain after the child exits, so events queued after the loop's final pass are counted
  // too.
  for (const auto& e : f.port.TakeEvents()) events.push_back(e);

  const std::string output = program.Stdout();
  EXPECT_NE(output.find("echo True"), std::string::npos) << output << program.Stderr();
  EXPECT_NE(output.find("seven bits refused"), std::string::npos) << output;

  // Two sessions: the first open and the seven-bit reopen, which the script's sleep keeps apart.
  EXPECT_EQ(pty_test::CountKind(events, Kind::Opened), 2u);
  EXPECT_EQ(pty_test::CountKind(events, Kind::Closed), 2u);
  // One LineChanged event that carries all three settings is enough; other line changes are
  // ignored.
  bool configured = false;
  for (const auto& e : events)
    if (e.kind == Kind::LineChanged && e.line.baud == 9600 && e.line.stop_bits == 2 && e.line.rts_cts)
      configured = true;
  EXPECT_TRUE(configured);
}

}  // namespace
