#pragma once
// One epoll loop: handlers for descriptors that become ready, one-shot timers,
// and work posted from other threads. Everything but Post and Stop runs on the
// thread that calls Run; handlers may watch, unwatch, post and stop.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace platform {

// Readiness bits of Watch and Modify, and of the handler's argument.
inline constexpr uint32_t kEventIn = 0x001;     // readable (or a listener has a connection)
inline constexpr uint32_t kEventOut = 0x004;    // writable (or a connect ended)
inline constexpr uint32_t kEventError = 0x008;  // always reported
inline constexpr uint32_t kEventHangup = 0x010; // always reported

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

  // From any thread: runs `action` on the loop's thread, in the order posted.
  void Post(std::function<void()> action);

  // Runs until Stop.
  void Run();
  // One round: waits at most `limit` (less when a timer is due sooner), then
  // runs what became ready. For a caller that drives the loop itself.
  void RunOnce(std::chrono::milliseconds limit);
  // From any thread: Run returns after the handler that runs now.
  void Stop();

 private:
  int WaitTimeoutMs() const;
  // False when the wait failed.
  bool Round(int timeout_ms);
  void RunDueTimers();
  void RunPosted();

  struct Watched {
    uint32_t generation;
    Handler handler;
  };
  int epoll_ = -1;
  int wake_ = -1;  // eventfd: posted work or a stop waits
  std::atomic<bool> stop_requested_{false};
  uint32_t nextGeneration_ = 1;
  std::unordered_map<int, Watched> watched_;
  uint64_t nextTimer_ = 1;
  std::multimap<Clock::time_point, uint64_t> dueTimes_;
  std::unordered_map<uint64_t, std::function<void()>> timers_;
  std::mutex postedMutex_;
  std::vector<std::function<void()>> posted_;
};

}  // namespace platform
