// A close and an open of a virtual port are two sessions however close
// together they come: the close ends the first connection, the open makes the
// next, and no byte of one program's session reaches the other's, also while
// the first connect is still pending. The programs here are the test itself
// (open, write, read, close on the real pty, as fast as the system allows) and
// pyserial against the simulator.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/loopback_socket.h"
#include "support/temp_dir.h"
#include "ports/fake_driver.h"
#include "ports/port_table.h"
#include "pty_table_setup.h"

namespace ports {
namespace {

using ::testing::HasSubstr;
using test_support::ChildProcess;

constexpr char kHardwareAddress[] = "00204A000001";
constexpr char kLoopback[] = "127.0.0.1";
constexpr int kPort = 60;
constexpr auto kLimit = std::chrono::seconds(10);

// A device server's serial port that echoes on every connection and keeps what
// each connection carried. When a connection's first bytes come, it notes
// whether the connection before it had already been closed by the port.
class RecordingServer {
 public:
  struct Connection {
    int fd = -1;
    std::string received;
    bool closed = false;
    bool previous_closed_first = true;
  };

  RecordingServer() {
    listener_ = test_support::ListenOnLoopback(0, 16, &port_);
    thread_ = std::thread(&RecordingServer::Run, this);
  }
  ~RecordingServer() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
    for (Connection& c : connections_)
      if (c.fd >= 0) ::close(c.fd);
  }
  std::string port_text() const { return std::to_string(port_); }
  std::vector<Connection> connections() {
    std::lock_guard lock(mutex_);
    return connections_;
  }

 private:
  // The port closed it: the peer's end reads as end of file.
  static bool AtEnd(Connection& c) {
    char byte;
    if (!c.closed && ::recv(c.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0) c.closed = true;
    return c.closed;
  }
  void Run() {
    while (!stop_) {
      std::vector<pollfd> fds{{listener_, POLLIN, 0}};
      {
        std::lock_guard lock(mutex_);
        for (const Connection& c : connections_) fds.push_back({c.closed ? -1 : c.fd, POLLIN, 0});
      }
      if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
      std::lock_guard lock(mutex_);
      if (fds[0].revents & POLLIN) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) connections_.push_back({fd, {}, false, true});
      }
      for (size_t i = 1; i < fds.size(); ++i) {
        if (!fds[i].revents) continue;
        Connection& c = connections_[i - 1];
        char buffer[4096];
        const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0) c.closed = true;
        if (n <= 0) continue;
        if (c.received.empty() && i >= 2) c.previous_closed_first = AtEnd(connections_[i - 2]);
        c.received.append(buffer, static_cast<size_t>(n));
        ::send(c.fd, buffer, static_cast<size_t>(n), MSG_NOSIGNAL);
      }
    }
  }

  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<Connection> connections_;
  std::thread thread_;
};

bool WaitFor(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + kLimit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Reads `size` bytes from the program's end of the port, or what came within the limit.
std::string ReadFromPort(int fd, size_t size) {
  std::string data;
  const auto end = std::chrono::steady_clock::now() + kLimit;
  while (data.size() < size && std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) != 1) continue;
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, size - data.size()));
    if (n <= 0) break;
    data.append(buffer, static_cast<size_t>(n));
  }
  return data;
}

void WriteToPort(int fd, const std::string& data) {
  ASSERT_EQ(::write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
}

class ReopenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto count_connections = [this](const std::string&, const std::string& line) {
      if (line.find("opened ***") != std::string::npos) ++connections_made_;
    };
    table_ = std::make_unique<PortTable>(PtyTableSetup(port_dir_, count_connections));
  }
  void Create(const std::string& ip, const std::string& tcp_port) {
    ASSERT_EQ(table_->CreatePort(kPort, kHardwareAddress, kPort, ip, tcp_port, 0, true), 0);
  }
  int Open() { return ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC); }
  bool Closed() { return table_->Status(kPort)->text() == "Closed"; }

  testing::RecordingPrompt prompt_;
  TempDir dir_;
  const std::string port_dir_ = dir_.File("ports");
  const std::string path_ = port_dir_ + "/" + ComName(kPort);
  std::atomic<int> connections_made_{0};
  std::unique_ptr<PortTable> table_;
};

// Each program writes at once after its open, while the port still handles
// the close of the one before.
TEST_F(ReopenTest, CloseAndOpenAtOnceAreTwoConnections) {
  constexpr int kSessions = 20;
  RecordingServer server;
  Create(kLoopback, server.port_text());
  for (int i = 0; i < kSessions; ++i) {
    SCOPED_TRACE(i);
    const int fd = Open();
    ASSERT_GE(fd, 0);
    const std::string message = "session " + std::to_string(i) + ";";
    WriteToPort(fd, message);
    EXPECT_EQ(ReadFromPort(fd, message.size()), message) << "another session's bytes reached the program";
    ::close(fd);
  }
  ASSERT_TRUE(WaitFor([&] { return Closed() && server.connections().size() >= kSessions; }));
  const auto connections = server.connections();
  ASSERT_EQ(connections.size(), static_cast<size_t>(kSessions));
  for (int i = 0; i < kSessions; ++i) {
    EXPECT_EQ(connections[i].received, "session " + std::to_string(i) + ";") << i;
    EXPECT_TRUE(connections[i].previous_closed_first) << "connection " << i << " carried data before the one before it closed";
  }
  EXPECT_TRUE(prompt_.texts().empty());
}

// The server's accept queue is full, so the first program's connect waits
// (its SYN goes unanswered) while the program writes and closes. The next
// program, which opens at once, gets a connection of its own once the server
// takes connections again; the first program's bytes never go out.
TEST_F(ReopenTest, CloseAndOpenWhileTheConnectIsPending) {
  uint16_t port = 0;
  const int listener = test_support::ListenOnLoopback(0, 0, &port);
  const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = test_support::LoopbackAddress(port);
  ASSERT_EQ(::connect(filler, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  Create(kLoopback, std::to_string(port));

  int fd = Open();
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(WaitFor([&] { return table_->Status(kPort)->text() == "Connecting..."; }));
  WriteToPort(fd, "first program");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ::close(fd);
  fd = Open();
  ASSERT_GE(fd, 0);
  WriteToPort(fd, "second program");

  // The server takes connections again: first the one that filled its queue.
  pollfd p{listener, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 1000), 1);
  const int queued = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(queued, 0);
  ASSERT_EQ(::poll(&p, 1, 10000), 1) << "the second program's connect never came";
  const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(connection, 0);
  std::string received;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < end) {
    pollfd c{connection, POLLIN, 0};
    if (::poll(&c, 1, 100) != 1) continue;
    char buffer[256];
    const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    received.append(buffer, static_cast<size_t>(n));
  }
  EXPECT_EQ(received, "second program");
  const std::string answer = "answer";
  ASSERT_EQ(::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL), static_cast<ssize_t>(answer.size()));
  EXPECT_EQ(ReadFromPort(fd, answer.size()), answer);
  ::close(fd);
  EXPECT_EQ(::poll(&p, 1, 0), 0) << "a further connection was made";
  EXPECT_TRUE(prompt_.texts().empty());
  ::close(connection);
  ::close(queued);
  ::close(filler);
  ::close(listener);
}

// pyserial closes and reopens between its own tests; every open must make a
// connection of its own to the simulated device, whose port echoes, and get
// its answer.
TEST_F(ReopenTest, PyserialClosesAndReopensThroughTheSimulator) {
  const std::string address = "127.78.20.1";
  ChildProcess sim({DEVSIM_BINARY, "--devices", "1", "--first-address", address, "--no-stdin"});
  ASSERT_TRUE(WaitFor([&] {
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in device = test_support::LoopbackAddress(9100);
    ::inet_pton(AF_INET, address.c_str(), &device.sin_addr);
    const bool up = ::connect(probe, reinterpret_cast<const sockaddr*>(&device), sizeof device) == 0;
    ::close(probe);
    return up;
  })) << "the simulator did not start";
  Create(address, "9100");
  ChildProcess client({"/usr/bin/python3", SERIAL_CLIENT, "--timeout", "5", "reopen", "50", path_});
  const std::string output = client.ReadAll(std::chrono::seconds(60));
  EXPECT_EQ(client.Wait(std::chrono::seconds(1)), 0) << output;
  EXPECT_THAT(output, HasSubstr("OK 50"));
  EXPECT_EQ(connections_made_, 50);
}

}  // namespace
}  // namespace ports
