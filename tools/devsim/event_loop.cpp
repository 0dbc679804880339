/*
 * Multiplexes descriptors through epoll and keeps one-shot timers beside them. Watch stores a
 * handler per descriptor under a fresh generation, which is packed with the descriptor into each
 * epoll event. Run dispatches an event only if its descriptor is still watched under that
 * generation, then runs the timers that have fallen due. A timer lives in two maps: dueTimes_
 * orders ids by deadline and timers_ holds the action, so Cancel only has to drop the action.
 */
#include "event_loop.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace devsim {
namespace {
// Events taken per epoll_wait; any more wait for the next pass.
constexpr int kMaxEvents = 256;

// An event carries the descriptor and the generation it was watched with, so
// that an event for a closed descriptor whose number was reused in the same
// batch is dropped.
uint64_t Pack(int fd, uint32_t generation) { return (uint64_t{generation} << 32) | static_cast<uint32_t>(fd); }
}  // namespace

EventLoop::EventLoop() : epoll_(epoll_create1(EPOLL_CLOEXEC)) {}

EventLoop::~EventLoop() {
  if (epoll_ >= 0) close(epoll_);
}

bool EventLoop::Watch(int fd, uint32_t events, Handler handler) {
  // The generation grows on every Watch, so watching a reused descriptor number again gets a new
  // one.
  uint32_t generation = nextGeneration_++;
  epoll_event event{};
  event.events = events;
  event.data.u64 = Pack(fd, generation);
  // Fails for a descriptor already registered, and the old handler then stays.
  if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) return false;
  watched_[fd] = {generation, std::move(handler)};
  return true;
}

void EventLoop::Modify(int fd, uint32_t events) {
  auto it = watched_.find(fd);
  if (it == watched_.end()) return;
  epoll_event event{};
  event.events = events;
  // Keeps the generation from Watch so that events still match in Run.
  event.data.u64 = Pack(fd, it->second.generation);
  epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &event);
}

void EventLoop::Unwatch(int fd) {
  // Only a watched descriptor is removed from epoll, so a second Unwatch does nothing.
  if (watched_.erase(fd)) epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
}

uint64_t EventLoop::After(std::chrono::milliseconds delay, std::function<void()> action) {
  uint64_t id = nextTimer_++;
  timers_[id] = std::move(action);
  // A multimap, because two timers may fall due at the same instant.
  dueTimes_.emplace(Clock::now() + delay, id);
  return id;
}

void EventLoop::Cancel(uint64_t timer) { timers_.erase(timer); }

int EventLoop::WaitTimeoutMs() const {
  if (dueTimes_.empty()) return -1;
  // Rounded up, so 0.3 ms left waits 1 ms instead of waking early with 0 and spinning; an overdue
  // timer gives 0, and no timers give -1 (wait without end).
  auto left = std::chrono::ceil<std::chrono::milliseconds>(dueTimes_.begin()->first - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

void EventLoop::RunDueTimers() {
  auto now = Clock::now();
  while (!dueTimes_.empty() && dueTimes_.begin()->first <= now) {
    uint64_t id = dueTimes_.begin()->second;
    dueTimes_.erase(dueTimes_.begin());
    auto it = timers_.find(id);
    if (it == timers_.end()) continue;  // cancelled
    // Moved out and erased before it runs, so the action may schedule or cancel timers.
    auto action = std::move(it->second);
    timers_.erase(it);
    action();
  }
}

void EventLoop::Run() {
  running_ = true;
  std::vector<epoll_event> events(kMaxEvents);
  while (running_) {
    int count = epoll_wait(epoll_, events.data(), kMaxEvents, WaitTimeoutMs());
    // EINTR just loops again; any other failure ends Run.
    if (count < 0 && errno != EINTR) break;
    for (int i = 0; i < count && running_; ++i) {
      int fd = static_cast<int>(events[i].data.u64 & 0xFFFFFFFFu);
      auto generation = static_cast<uint32_t>(events[i].data.u64 >> 32);
      auto it = watched_.find(fd);
      if (it == watched_.end() || it->second.generation != generation) continue;
      Handler handler = it->second.handler;  // the handler may unwatch itself
      handler(events[i].events);
    }
    // Timers run after every wake, whether an event or the timeout caused it.
    RunDueTimers();
  }
}

}  // namespace devsim
