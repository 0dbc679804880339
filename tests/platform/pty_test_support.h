#pragma once
// Shared pieces of the pty tests: a temporary port directory, and a port with
// a queue target whose events the test waits for.

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/message_target.h"
#include "platform/pty_port.h"
#include "support/temp_dir.h"

namespace pty_test {

inline constexpr uint32_t kEventMessage = 0x0440;

// A created, event-enabled port COM1 in a fresh directory.
class PortFixture {
 public:
  PortFixture() {
    created = port.Create("COM1");
    port.SetEventsEnabled(true);
  }
  ~PortFixture() { port.Delete(); }

  // Collects events until `done` holds for what was collected, or `timeout` passes.
  std::vector<platform::PtyEvent> WaitFor(
      const std::function<bool(const std::vector<platform::PtyEvent>&)>& done,
      std::chrono::milliseconds timeout = std::chrono::seconds(3)) {
    std::vector<platform::PtyEvent> got;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
      for (auto& e : port.TakeEvents()) got.push_back(e);
      if (done(got) || std::chrono::steady_clock::now() >= deadline) return got;
      target.Take(std::chrono::milliseconds(10));
    }
  }
  // Events that arrive within `quiet` (the port's termios poll runs in between).
  std::vector<platform::PtyEvent> Settle(std::chrono::milliseconds quiet = std::chrono::milliseconds(250)) {
    return WaitFor([](const auto&) { return false; }, quiet);
  }
  // Opens the port as a program would.
  int OpenLink(int flags = O_RDWR | O_NOCTTY) const {
    return open((dir.path() + "/COM1").c_str(), flags | O_CLOEXEC);
  }

  // Opens the port in raw mode, at `speed` unless it is B0. Returns the fd or -1.
  int OpenLinkRaw(speed_t speed = B0) const {
    int fd = OpenLink();
    termios tio{};
    if (fd < 0 || tcgetattr(fd, &tio) != 0) return -1;
    cfmakeraw(&tio);
    if (speed != B0) cfsetspeed(&tio, speed);
    return tcsetattr(fd, TCSANOW, &tio) == 0 ? fd : -1;
  }

  TempDir dir;
  platform::QueueTarget target;
  platform::PtyPort port{dir.path(), target, kEventMessage};
  int created = -1;
};

inline size_t CountKind(const std::vector<platform::PtyEvent>& events, platform::PtyEvent::Kind kind) {
  size_t n = 0;
  for (const auto& e : events) n += e.kind == kind;
  return n;
}

}  // namespace pty_test
