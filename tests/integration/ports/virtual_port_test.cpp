// Virtual ports made by the port table on real pseudo-terminals, opened by
// pyserial, carried to a loopback echo server or to ser2net.

#include <dirent.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "support/child_process.h"
#include "echo_server.h"
#include "support/loopback_socket.h"
#include "support/temp_dir.h"
#include "ports/fake_driver.h"
#include "ports/port_table.h"
#include "pty_table_setup.h"
#include "ser2net_peer.h"

namespace ports {
namespace {

using ::testing::HasSubstr;
using test_support::ChildProcess;
using testing::RecordingPrompt;

constexpr char kHardwareAddress[] = "00204A000001";
constexpr char kLoopback[] = "127.0.0.1";
constexpr int kPort = 40;  // clear of the machine's own serial ports

// Polls `done` every 10 ms. Returns false only if the limit has passed and `done` is still false.
// Since `done` is tested again after each sleep, a condition that turns true during the last sleep
// still counts.
bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Counts entries whose names do not begin with a dot, so "." and ".." never count. A directory
// that cannot be opened counts as 0.
size_t CountEntries(const std::string& dir) {
  size_t count = 0;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* entry = ::readdir(d)) count += entry->d_name[0] != '.';
    ::closedir(d);
  }
  return count;
}

// Each test gets a fresh temporary directory and a port table whose links live in its "ports"
// subdirectory. Every line the table logs is collected in log_.
class VirtualPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each line gets a "\r\n" in front, which is why the tests search for "\r\n" plus the text.
    // The lock pairs with Log(), so a read never sees a line half appended.
    auto keep_log = [this](const std::string&, const std::string& line) {
      std::lock_guard lock(log_mutex_);
      log_ += "\r\n" + line;
    };
    table_ = std::make_unique<PortTable>(PtyTableSetup(port_dir_, keep_log));
  }
  // The table is destroyed first so that it removes its own links. Only after that must the
  // directory be empty.
  void TearDown() override {
    table_.reset();
    EXPECT_EQ(CountEntries(port_dir_), 0u) << "links left behind";
  }

  std::string PathOf(int n) const { return port_dir_ + "/" + ComName(n); }
  // An ASSERT inside a helper leaves only the helper. After a failed create, the calling test
  // keeps running.
  void Create(int n, const std::string& tcp_port, uint32_t flags = 0) {
    ASSERT_EQ(table_->CreatePort(n, kHardwareAddress, n, kLoopback, tcp_port, flags, true), 0);
  }
  // Dereferences without a check, so port n must exist in the table.
  PortStatus& Status(int n) { return *table_->Status(n); }
  bool Closed(int n) { return Status(n).text() == "Closed"; }
  // Runs the pyserial client to its end; returns its output.
  std::string Client(std::vector<std::string> args, int* exit_status = nullptr) {
    // Reading the output to its end before waiting drains it while the child still runs.
    args.insert(args.begin(), {"/usr/bin/python3", SERIAL_CLIENT});
    ChildProcess client(args);
    const std::string output = client.ReadAll();
    const int status = client.Wait();
    if (exit_status) *exit_status = status;
    return output;
  }
  std::string Log() {
    std::lock_guard lock(log_mutex_);
    return log_;
  }

  RecordingPrompt prompt_;
  TempDir dir_;
  // This relies on dir_ being declared above it: members are initialised in declaration order.
  const std::string port_dir_ = dir_.File("ports");
  // Reset in TearDown, before log_mutex_ and log_ are destroyed, because its log callback writes
  // into them.
  std::unique_ptr<PortTable> table_;
  std::mutex log_mutex_;
  std::string log_;
};

// The echo client must report all 256 bytes back. In raw mode each byte counts once in each
// direction, so both counters are exactly 256. Compare the 257 of the RFC 2217 test below.
TEST_F(VirtualPortTest, RawEchoCarriesEveryByteValue) {
  EchoServer server;
  Create(kPort, server.port_text());
  int status = -1;
  EXPECT_THAT(Client({"echo", PathOf(kPort)}, &status), HasSubstr("OK 256"));
  EXPECT_EQ(status, 0);
  // The counters are read only once the status shows "Closed", which covers the gap between the
  // client exiting and the port seeing the close.
  ASSERT_TRUE(WaitFor([&] { return Closed(kPort); }));
  EXPECT_EQ(Status(kPort).rx_count, 256);
  EXPECT_EQ(Status(kPort).tx_count, 256);
  EXPECT_THAT(Log(), HasSubstr("\r\n*** Virtual port (COM40) opened ***"));
  EXPECT_THAT(Log(), HasSubstr("\r\n*** Virtual port (COM40) closed ***\r\n"));
}

// Plays the device behind ser2net: echoes `count` bytes on the far end of the pty pair.
std::thread EchoOnFarEnd(const std::string& far_end, size_t count) {
  // The thread owns copies of the path and count. It stops on a failed open, 10 s without input,
  // end of file or a read error, or a short write. Otherwise it stops once at least `count` bytes
  // are echoed; a single read of up to 512 bytes can overshoot that.
  return std::thread([far_end, count] {
    const int fd = ::open(far_end.c_str(), O_RDWR | O_NOCTTY);
    size_t echoed = 0;
    while (fd >= 0 && echoed < count) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 10000) != 1) break;
      uint8_t buffer[512];
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      if (::write(fd, buffer, static_cast<size_t>(n)) != n) break;
      echoed += static_cast<size_t>(n);
    }
    if (fd >= 0) ::close(fd);
  });
}

// Uses EXPECT rather than ASSERT. If the open or tcgetattr fails, the zeroed termios makes the
// caller's comparisons fail as well.
termios DeviceLine(const std::string& device) {
  termios line{};
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::tcgetattr(fd, &line), 0);
  ::close(fd);
  return line;
}

// ser2net gives its device its own defaults (9600 here) on every connection:
// the program's settings must reach it on each one, also when the program
// opens at the speed the port had, or reopens with unchanged settings.
TEST_F(VirtualPortTest, Rfc2217LineSettingsReachSer2netOnEveryOpen) {
  // ser2net resets the device to 9600 on each connection. So 115200 on the device proves the
  // program sent it on that very connection.
  Ser2NetPeer server(dir_.path(), "9600n81");
  Create(kPort, server.port_text(), kPortFlagRfc2217);
  struct Step {
    const char* reason;
    std::vector<std::string> settings;
    speed_t speed;
    bool two_stop_bits, rts_cts;
  };
  // The second step reopens with unchanged settings, so a port that sent settings only when they
  // changed would leave 9600 on the device and fail.
  const Step steps[] = {
      {"open at 115200", {"--baud", "115200"}, B115200, false, false},
      {"reopen unchanged", {"--baud", "115200"}, B115200, false, false},
      {"reopen with other settings", {"--baud", "19200", "--stopbits", "2", "--rtscts"}, B19200, true, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.reason);
    // The device thread must run before the client writes, or nothing is echoed.
    std::thread device = EchoOnFarEnd(server.far_end(), 256);
    // "--hold" keeps the client holding the port after it prints its result, so the device's line
    // is read while the connection is still up.
    std::vector<std::string> args = {"/usr/bin/python3", SERIAL_CLIENT, "echo", PathOf(kPort), "--hold", "1"};
    args.insert(args.end(), step.settings.begin(), step.settings.end());
    ChildProcess client(args);
    EXPECT_THAT(client.ReadUntilText("\n"), HasSubstr("OK 256"));
    const termios line = DeviceLine(server.device());
    EXPECT_EQ(::cfgetospeed(&line), step.speed);
    EXPECT_EQ((line.c_cflag & CSTOPB) != 0, step.two_stop_bits);
    EXPECT_EQ((line.c_cflag & CRTSCTS) != 0, step.rts_cts);
    EXPECT_EQ(client.Wait(), 0);
    device.join();
    // The next step may reopen only after this close has reached the port's status.
    ASSERT_TRUE(WaitFor([&] { return Closed(kPort); }));
  }
}

// pyserial's write time-out with XON/XOFF: the device's XOFF must stop the
// program's writes (a long write then times out after 1 s), raw and RFC 2217.
TEST_F(VirtualPortTest, DeviceXoffStopsTheProgramsWrites) {
  // The same check runs once for a raw port and once for an RFC 2217 port. The port is deleted at
  // the end of each pass so that kPort can be created again.
  for (const uint32_t flags : {0u, kPortFlagRfc2217}) {
    SCOPED_TRACE(flags);
    uint16_t port = 0;
    // The test is the server itself, so it can send the XOFF byte by hand.
    const int listener = test_support::ListenOnLoopback(0, 4, &port);
    Create(kPort, std::to_string(port), flags);
    ChildProcess client({"/usr/bin/python3", SERIAL_CLIENT, "xoff", PathOf(kPort)});
    ASSERT_THAT(client.ReadUntilText("OK open"), HasSubstr("OK open"));
    pollfd p{listener, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    const int connection = ::accept(listener, nullptr, nullptr);
    const uint8_t xoff = 0x13;
    ASSERT_EQ(::send(connection, &xoff, 1, 0), 1);
    // Gives the XOFF time to reach the port before the client is told to start writing.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    client.WriteLine("");
    // The client's first line is "OK open", so two newlines mean the write's result has arrived
    // too.
    const std::string output = client.ReadUntil(
        [](const std::string& out) { return std::count(out.begin(), out.end(), '\n') >= 2; }, std::chrono::seconds(20));
    EXPECT_THAT(output, HasSubstr("OK timeout"));
    EXPECT_EQ(client.Wait(), 0);
    ::close(connection);
    ::close(listener);
    ASSERT_EQ(table_->DeletePort(kPort), 0);
  }
}

// ser2net keeps its 115200n81 default here, while the client asks for 9600, two stop bits and
// RTS/CTS.
TEST_F(VirtualPortTest, Rfc2217ThroughSer2netCarriesDataAndLineSettings) {
  Ser2NetPeer server(dir_.path());
  Create(kPort, server.port_text(), kPortFlagRfc2217);
  std::thread device = EchoOnFarEnd(server.far_end(), 256);
  std::vector<std::string> args = {"/usr/bin/python3", SERIAL_CLIENT, "echo", PathOf(kPort),
                                   "--baud", "9600", "--stopbits", "2", "--rtscts", "--hold", "1"};
  ChildProcess client(args);
  EXPECT_THAT(client.ReadUntilText("\n"), HasSubstr("OK 256"));

  // While the program still has the port open, ser2net's device has its settings.
  termios line{};
  const int fd = ::open(server.device().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::tcgetattr(fd, &line), 0);
  ::close(fd);
  EXPECT_EQ(::cfgetospeed(&line), static_cast<speed_t>(B9600));
  EXPECT_TRUE(line.c_cflag & CSTOPB);
  EXPECT_TRUE(line.c_cflag & CRTSCTS);
  EXPECT_EQ(client.Wait(), 0);
  device.join();

  ASSERT_TRUE(WaitFor([&] { return Closed(kPort); }));
  // The 256 byte values include one 0xFF, which telnet doubles, giving 256 + 1 = 257. Received
  // bytes only need to reach that same 257.
  EXPECT_EQ(Status(kPort).tx_count, 257) << "the 0xFF is sent twice";
  EXPECT_GE(Status(kPort).rx_count, 257);
  const std::string log = Log();
  EXPECT_THAT(log, HasSubstr("\r\nBaudrate  modified (9600)"));
  EXPECT_THAT(log, HasSubstr("\r\nLine control changed:\r\n   StopBits: 2 Parity: 0 WrdLen: 8"));
  // ser2net acknowledges SET-BAUDRATE (101), SET-STOPSIZE (104) and SET-CONTROL (105).
  EXPECT_THAT(log, HasSubstr("\r\nReceived Telnet command from server:\r\n\t0xFF 0xFA 0x2C 0x65 "
                             "0x00 0x00 0x25 0x80 0xFF 0xF0 "));
  EXPECT_THAT(log, HasSubstr("\r\nReceived Telnet command from server:\r\n\t0xFF 0xFA 0x2C 0x68 "
                             "0x02 0xFF 0xF0 "));
  EXPECT_THAT(log, HasSubstr("\r\nReceived Telnet command from server:\r\n\t0xFF 0xFA 0x2C 0x69 "
                             "0x03 0xFF 0xF0 "));
}

TEST_F(VirtualPortTest, UnreachableServerThenAnOpenOnceItIsUp) {
  // Nothing listens on this port yet, so the first open cannot connect.
  const uint16_t tcp_port = FreeLoopbackPort();
  Create(kPort, std::to_string(tcp_port));
  {
    ChildProcess client({"/usr/bin/python3", SERIAL_CLIENT, "open", PathOf(kPort)});
    // The client's own open of the pty still succeeds. The failure shows up only as the table's
    // prompt.
    ASSERT_THAT(client.ReadUntilText("OK open"), HasSubstr("OK open"));
    ASSERT_TRUE(WaitFor([&] { return !prompt_.texts().empty(); }));
    EXPECT_EQ(prompt_.texts()[0], "Unable to open virtual port \"COM40\".\nEnsure that the server "
                                  "is powered on and is on line.");
    EXPECT_TRUE(Closed(kPort));
    // The empty line lets the client end.
    client.WriteLine("");
    EXPECT_EQ(client.Wait(), 0);
  }
  EchoServer server(tcp_port);
  EXPECT_THAT(Client({"echo", PathOf(kPort)}), HasSubstr("OK 256"));
  // Exactly one connection reached the server: the one from the second open.
  EXPECT_EQ(server.connections(), 1);
}

TEST_F(VirtualPortTest, ServerResetMidStreamClosesAndTheNextOpenWorks) {
  EchoServer server;
  // The server resets the connection after 4096 of the 65536 streamed bytes, so the client's
  // stream fails and it exits nonzero.
  server.ResetAfter(4096);
  Create(kPort, server.port_text());
  int status = 0;
  Client({"--timeout", "2", "stream", "65536", PathOf(kPort)}, &status);
  EXPECT_NE(status, 0);
  ASSERT_TRUE(WaitFor([&] { return !prompt_.texts().empty(); }));
  EXPECT_THAT(prompt_.texts()[0], HasSubstr(") communicating with remote server.\nVirtual port "
                                            "\"COM40\" closed. \n"));
  EXPECT_TRUE(Closed(kPort));
  // A reset closes only the connection. The port keeps its virtual state and its link, and with
  // ResetAfter(0) the next echo must succeed on it.
  EXPECT_EQ(table_->GetState(kPort), kPortVirtual);
  EXPECT_EQ(::access(PathOf(kPort).c_str(), F_OK), 0) << "the port itself stays";

  server.ResetAfter(0);
  EXPECT_THAT(Client({"echo", PathOf(kPort)}), HasSubstr("OK 256"));
}

// Opening /proc/self/fd adds a descriptor of its own, but it does so for both counts, so the
// comparison is unaffected.
size_t OpenDescriptors() { return CountEntries("/proc/self/fd"); }
size_t Threads() { return CountEntries("/proc/self/task"); }

// 300 create and delete cycles rotate over ports 40, 41 and 42. Afterwards the process must have
// exactly the descriptors and threads it began with, and no link may be left.
TEST_F(VirtualPortTest, ChurnLeavesNothingBehind) {
  const size_t descriptors = OpenDescriptors();
  const size_t threads = Threads();
  for (int cycle = 0; cycle < 300; ++cycle) {
    Create(kPort + cycle % 3, "9");
    ASSERT_EQ(table_->DeletePort(kPort + cycle % 3), 0);
  }
  EXPECT_EQ(OpenDescriptors(), descriptors);
  EXPECT_EQ(Threads(), threads);
  EXPECT_EQ(CountEntries(port_dir_), 0u);
}

// More than the connection's buffers hold in both directions: the echoing
// server stops reading while its own sends wait, and the port must keep taking
// what it sends while its own send waits for room.
TEST_F(VirtualPortTest, LongStreamWithBothDirectionsFullKeepsFlowing) {
  // 24 << 20 is 25,165,824 bytes, far more than the socket buffers hold in either direction.
  constexpr int kSize = 24 << 20;
  EchoServer server;
  Create(kPort, server.port_text());
  int status = -1;
  const std::string output = Client({"stream", std::to_string(kSize), PathOf(kPort)}, &status);
  EXPECT_EQ(status, 0) << output;
  ASSERT_TRUE(WaitFor([&] { return Closed(kPort); }));
  EXPECT_EQ(Status(kPort).rx_count, kSize);
  EXPECT_EQ(Status(kPort).tx_count, kSize);
}

// A single client streams 1 << 20 = 1,048,576 bytes through each of 32 ports at once, all to one
// echo server.
TEST_F(VirtualPortTest, ThirtyTwoPortsStreamAtOnce) {
  constexpr int kPorts = 32;
  constexpr int kSize = 1 << 20;
  EchoServer server;
  std::vector<std::string> args = {"stream", std::to_string(kSize)};
  for (int i = 0; i < kPorts; ++i) {
    Create(kPort + i, server.port_text());
    args.push_back(PathOf(kPort + i));
  }
  int status = -1;
  const std::string output = Client(args, &status);
  EXPECT_EQ(status, 0) << output;
  for (int i = 0; i < kPorts; ++i) {
    ASSERT_TRUE(WaitFor([&] { return Closed(kPort + i); }));
    EXPECT_EQ(Status(kPort + i).rx_count, kSize) << ComName(kPort + i);
    EXPECT_EQ(Status(kPort + i).tx_count, kSize) << ComName(kPort + i);
  }
}

}  // namespace
}  // namespace ports
