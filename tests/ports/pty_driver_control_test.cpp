/*
 * Exercises PtyDriverControl, which exposes a virtual port as a symbolic link named after the port
 * in its directory and reports what programs do through that link as DriverEvents callbacks. Each
 * fixture resets the driver, creates COM4 and enables events, in that order, and its teardown
 * checks that the port can be deleted. Tests act on the link with plain POSIX calls or
 * platform::SerialPort. They then collect events by waiting on the QueueTarget and calling
 * ProcessEvents with a Recorder, which logs each callback as one text line and pulls written data
 * through ReadData. Checks compare those lines, the bytes read and IsPortOpen.
 */
#include "ports/pty_driver_control.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pty_test_support.h"
#include "platform/serial.h"

namespace {

using namespace std::chrono_literals;

// Records events as text lines; reads at most `read_limit` bytes per DataWritten.
class Recorder : public ports::DriverEvents {
 public:
  // A read_limit of 0 gives an empty buffer, so ReadData is asked for nothing and the pending data
  // stays unread.
  Recorder(ports::DriverControl& driver, int32_t read_limit) : driver_(driver), read_limit_(read_limit) {}
  void DataWritten(int32_t count) override {
    log.push_back("data " + std::to_string(count));
    std::vector<uint8_t> chunk(static_cast<size_t>(read_limit_));
    // Each notice reads at most read_limit bytes, so 3000 bytes with a limit of 1022 need at least
    // three DataWritten calls (1022, 1022, 956).
    int32_t n = driver_.ReadData(chunk.data(), std::min(count, read_limit_));
    received.insert(received.end(), chunk.begin(), chunk.begin() + n);
  }
  void DtrChanged(bool) override { log.push_back("dtr"); }
  void RtsChanged(bool) override { log.push_back("rts"); }
  void RingRaised() override { log.push_back("ring"); }
  void OpenChanged(bool opened) override { log.push_back(opened ? "open" : "close"); }
  void TimeoutsChanged(const ports::Timeouts&) override { log.push_back("timeouts"); }
  void LineControlChanged(const ports::LineControl& l) override {
    log.push_back("line " + std::to_string(l.stop_bits) + " " + std::to_string(l.parity) + " " +
                  std::to_string(l.word_length));
  }
  void FlowControlChanged(const ports::FlowControl& f) override {
    char text[64];
    // Both masks print as two hex digits, matching expected strings such as flow 09 80.
    snprintf(text, sizeof text, "flow %02x %02x", f.handshake, f.flow_replace);
    log.push_back(text);
  }
  void SpecialCharsChanged(const ports::SpecialChars& c) override {
    log.push_back("chars " + std::to_string(c.xon_char) + " " + std::to_string(c.xoff_char));
  }
  void BaudRateChanged(int32_t baud) override { log.push_back("baud " + std::to_string(baud)); }
  void DcbProcessed(uint32_t&) override { log.push_back("dcb"); }

  std::vector<std::string> log;
  std::vector<uint8_t> received;

 private:
  ports::DriverControl& driver_;
  int32_t read_limit_;
};

class PtyDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(driver_.ResetDriver());
    ASSERT_TRUE(driver_.CreatePort("COM4"));
    driver_.EventsEnabled(true);
  }
  void TearDown() override { EXPECT_TRUE(driver_.DeletePort()); }
  std::string Link() const { return dir_.path() + "/COM4"; }
  // Delivers events until the log has `count` lines or 3 s pass.
  void DeliverUntil(Recorder& recorder, size_t count) {
    // The deadline turns a missing event into a failed check instead of a hung test.
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (recorder.log.size() < count && std::chrono::steady_clock::now() < deadline) {
      target_.Take(20ms);
      // ProcessEvents runs on every pass, whatever Take returned.
      driver_.ProcessEvents(recorder);
    }
  }

  TempDir dir_;
  platform::QueueTarget target_;
  // Declared after dir_ and target_ because it is built from both, and members are initialised in
  // declaration order.
  ports::PtyDriverControl driver_{dir_.path(), target_};
};

struct FlowCase {
  const char* name;
  tcflag_t cflag_on, iflag_on;
  const char* expected;
};

TEST_F(PtyDriver, FlowControlModesBecomeTheSerialDriversMasks) {
  // Hardware comes first, so the none case is a real change back; each expected line gives the
  // handshake mask, then the replace mask.
  const FlowCase cases[] = {
      {"hardware", CRTSCTS, 0, "flow 09 80"},
      {"none again", 0, 0, "flow 01 40"},
      {"XON/XOFF", 0, IXON | IXOFF, "flow 01 43"},
  };
  int fd = open(Link().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  Recorder recorder(driver_, 1022);
  // Consumes the open event first, so each case's log holds only its flow line.
  DeliverUntil(recorder, 1);
  for (const FlowCase& c : cases) {
    SCOPED_TRACE(c.name);
    termios tio{};
    ASSERT_EQ(tcgetattr(fd, &tio), 0);
    // Only the flow bits are cleared and set; the rest of the termios state is kept, so each
    // tcsetattr changes flow control alone and yields exactly one event.
    tio.c_cflag = (tio.c_cflag & ~CRTSCTS) | c.cflag_on;
    tio.c_iflag = (tio.c_iflag & ~(IXON | IXOFF)) | c.iflag_on;
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &tio), 0);
    recorder.log.clear();
    DeliverUntil(recorder, 1);
    EXPECT_EQ(recorder.log, std::vector<std::string>{c.expected});
  }
  close(fd);
}

TEST_F(PtyDriver, ConfiguringThePortItselfYieldsAllItsEventsInTheNextDelivery) {
  Recorder recorder(driver_, 1022);
  int error = 0;
  {
    // SerialPort::Open and Apply configure the port through the link, and the end of the block
    // closes it before anything is delivered.
    auto port = platform::SerialPort::Open(Link(), &error);
    ASSERT_TRUE(port) << error;
    platform::SerialSettings settings;
    settings.stop_bits = 2;
    ASSERT_EQ(port->Apply(settings), 0);
  }
  driver_.ProcessEvents(recorder);  // no waiting: the open and close are already known
  // Besides the two stop bits, the applied settings carry baud 115200, no parity and eight data
  // bits, logged in stop, parity, word-length order.
  EXPECT_EQ(recorder.log,
            (std::vector<std::string>{"open", "baud 115200", "line 2 0 8", "close"}));
}

TEST_F(PtyDriver, AProgramThatOpenedThePortWhileTheOwnerConfiguredItIsStillSeen) {
  // This descriptor stays open across the owner's open and close, so the driver must still count
  // the port as open.
  int program = open(Link().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(program, 0);
  {
    int error = 0;
    auto own = platform::SerialPort::Open(Link(), &error);
    ASSERT_TRUE(own) << error;
  }
  Recorder ignored(driver_, 1022);
  driver_.ProcessEvents(ignored);
  EXPECT_EQ(ignored.log, std::vector<std::string>{"open"});  // the owner's own close is not a last close
  // IsPortOpen follows the program's descriptor directly: it is false right after close, with no
  // delivery in between.
  EXPECT_TRUE(driver_.IsPortOpen());
  close(program);
  EXPECT_FALSE(driver_.IsPortOpen());
}

TEST_F(PtyDriver, OwnerReadingInBlocksGetsEverythingBeforeTheClose) {
  int fd = open(Link().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  termios tio{};
  ASSERT_EQ(tcgetattr(fd, &tio), 0);
  // Raw mode turns off output processing, so the bytes 0 to 255 reach the driver unchanged.
  cfmakeraw(&tio);
  ASSERT_EQ(tcsetattr(fd, TCSANOW, &tio), 0);
  std::vector<uint8_t> sent(3000);
  // The bytes cycle through 0 to 255, so any loss or reordering changes the comparison.
  for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<uint8_t>(i);
  ASSERT_EQ(write(fd, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
  // The close happens before any delivery, so everything written must be read before the close
  // event.
  close(fd);

  Recorder recorder(driver_, 1022);
  const auto deadline = std::chrono::steady_clock::now() + 3s;
  // Stops at the close event rather than at a line count, since the number of data lines depends
  // on how the driver splits the data.
  while ((recorder.log.empty() || recorder.log.back() != "close") &&
         std::chrono::steady_clock::now() < deadline) {
    target_.Take(20ms);
    driver_.ProcessEvents(recorder);
  }
  EXPECT_TRUE(recorder.received == sent) << recorder.received.size();
  ASSERT_FALSE(recorder.log.empty());
  EXPECT_EQ(recorder.log.front(), "open");
  EXPECT_EQ(recorder.log.back(), "close");
}

TEST_F(PtyDriver, AnOwnerThatReadsNothingIsToldOncePerDelivery) {
  int fd = open(Link().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "xyz", 3), 3);
  // Reading nothing leaves the three bytes pending; DeliverUntil stops at two lines, so the log
  // holds open and exactly one data notice.
  Recorder deaf(driver_, 0);
  DeliverUntil(deaf, 2);
  EXPECT_EQ(deaf.log, (std::vector<std::string>{"open", "data 3"}));
  close(fd);
}

TEST_F(PtyDriver, ResetRemovesLinksLeftByEarlierRuns) {
  // A link under a name no test created; the reset must drop it but keep COM4 from SetUp.
  ASSERT_EQ(symlink("/dev/pts/99999", (dir_.path() + "/COM9").c_str()), 0);
  EXPECT_TRUE(driver_.ResetDriver());
  EXPECT_FALSE(std::filesystem::is_symlink(dir_.path() + "/COM9"));
  EXPECT_TRUE(std::filesystem::is_symlink(Link()));
}

}  // namespace
