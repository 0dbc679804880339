#pragma once
// The thread of one virtual port: it makes the session and its driver port,
// then runs an event loop that handles the driver's events, the data the
// connection receives and the table's requests, one at a time, until it is
// stopped.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/event_loop.h"
#include "platform/message_target.h"
#include "ports/driver_control.h"
#include "ports/port_session.h"
#include "ports/port_status.h"

namespace ports {

// Makes a port's driver control: it posts to `owner`, and may watch what it
// needs on `loop`, the port thread's (null when the control is not a port's).
using DriverFactory =
    std::function<std::unique_ptr<DriverControl>(platform::MessageTarget& owner, platform::EventLoop* loop)>;

// Set by the table before it hands work over, cleared by the port thread when
// the work is done; the table waits for it to clear.
class BusyFlag {
 public:
  void Set();
  void Clear();
  void WaitClear();

 private:
  std::mutex mutex_;
  std::condition_variable cleared_;
  bool busy_ = false;
};

class PortThread {
 public:
  // `device_path` as for PortSession.
  PortThread(PortTarget target, DriverFactory make_driver, std::string device_path);
  // Stops the thread (see Stop).
  ~PortThread();
  PortThread(const PortThread&) = delete;
  PortThread& operator=(const PortThread&) = delete;

  // Before Start: once the port exists, its log is on and `observer` sees every line.
  void LogTo(PortLog::Observer observer) { log_observer_ = std::move(observer); }
  // Starts the thread with the busy flag set; it clears it once the driver port
  // was made or refused.
  void Start();
  void WaitIdle() { busy_.WaitClear(); }
  // Asks the thread to delete the driver port and waits until it did or refused.
  void DeletePort();
  // Leaves the event loop and waits for the thread; a driver port that still
  // exists is deleted first.
  void Stop();

  bool port_exists() const { return port_exists_; }
  PortStatus& status() { return status_; }
  const PortTarget& target() const { return target_; }

 private:
  // The driver's posts, run on the port thread.
  class LoopTarget final : public platform::MessageTarget {
   public:
    explicit LoopTarget(PortThread& thread) : thread_(thread) {}
    bool Post(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

   private:
    PortThread& thread_;
  };

  void Run();

  const PortTarget target_;
  const DriverFactory make_driver_;
  const std::string device_path_;
  PortStatus status_;
  PortLog::Observer log_observer_;
  platform::EventLoop loop_;
  LoopTarget driver_target_{*this};
  PortSession* session_ = nullptr;  // while the thread runs; used on it only
  BusyFlag busy_;
  std::atomic<bool> port_exists_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> delete_requested_{false};  // the session's waits end early
  std::thread thread_;
};

}  // namespace ports
