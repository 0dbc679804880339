#pragma once
// One epoll loop for every socket of every simulated device, with one-shot
// timers. Not thread-safe: everything runs on the thread that calls Run.

#include <sys/epoll.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>

namespace devsim {

class EventLoop {
 public:
  using Handler = std::function<void(uint32_t events)>;
  using Clock = std::chrono::steady_clock;

  EventLoop();
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // false when the descriptor cannot be watched (a regular file, /dev/null).
  bool Watch(int fd, uint32_t events, Handler handler);
  void Modify(int fd, uint32_t events);
  void Unwatch(int fd);

  uint64_t After(std::chrono::milliseconds delay, std::function<void()> action);
  void Cancel(uint64_t timer);

  // Runs until Stop; a handler may watch, unwatch and stop.
  void Run();
  void Stop() { running_ = false; }

 private:
  int WaitTimeoutMs() const;
  void RunDueTimers();

  struct Watched {
    uint32_t generation;
    Handler handler;
  };
  int epoll_ = -1;
  bool running_ = false;
  uint32_t nextGeneration_ = 1;
  std::unordered_map<int, Watched> watched_;
  uint64_t nextTimer_ = 1;
  std::multimap<Clock::time_point, uint64_t> dueTimes_;
  std::unordered_map<uint64_t, std::function<void()>> timers_;
};

}  // namespace devsim
