/*
 * Wraps one epoll descriptor and one eventfd. Handlers are kept per descriptor in watched_. Timers
 * are a time-ordered multimap of ids, with their actions in timers_. Work from other threads sits
 * in a mutex-guarded vector. Each Round waits once, dispatches ready descriptors (running posted
 * work when the eventfd fires) and then runs due timers. Run repeats rounds, with the wait bounded
 * by the next timer, until Stop sets the flag and writes the eventfd to end the wait.
 */
#include "platform/event_loop.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace platform {
namespace {
constexpr int kMaxEvents = 256;

// Event bits pass unchanged between callers and epoll, so the public constants must equal epoll's.
static_assert(kEventIn == EPOLLIN && kEventOut == EPOLLOUT && kEventError == EPOLLERR &&
              kEventHangup == EPOLLHUP);

// An event carries the descriptor and the generation it was watched with, so
// that an event for a closed descriptor whose number was reused in the same
// batch is dropped.
uint64_t Pack(int fd, uint32_t generation) { return (uint64_t{generation} << 32) | static_cast<uint32_t>(fd); }

// The wake-up descriptor's own mark; descriptors are never negative.
constexpr uint64_t kWakeMark = ~uint64_t{0};
}  // namespace

EventLoop::EventLoop()
    : epoll_(epoll_create1(EPOLL_CLOEXEC)), wake_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = kWakeMark;
  epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event);
}

EventLoop::~EventLoop() {
  if (epoll_ >= 0) close(epoll_);
  if (wake_ >= 0) close(wake_);
}

bool EventLoop::Watch(int fd, uint32_t events, Handler handler) {
  // Every Watch takes a fresh generation, even for a reused descriptor number, so events queued
  // for the earlier registration fail the check in Round.
  uint32_t generation = nextGeneration_++;
  epoll_event event{};
  event.events = events;
  event.data.u64 = Pack(fd, generation);
  if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) return false;
  watched_[fd] = {generation, std::move(handler)};
  return true;
}

void EventLoop::Modify(int fd, uint32_t events) {
  auto it = watched_.find(fd);
  if (it == watched_.end()) return;
  epoll_event event{};
  event.events = events;
  event.data.u64 = Pack(fd, it->second.generation);
  epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &event);
}

void EventLoop::Unwatch(int fd) {
  if (watched_.erase(fd)) epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
}

uint64_t EventLoop::After(std::chrono::milliseconds delay, std::function<void()> action) {
  uint64_t id = nextTimer_++;
  timers_[id] = std::move(action);
  dueTimes_.emplace(Clock::now() + delay, id);
  return id;
}

// Only the action is dropped; the due-time entry stays until it comes due and is then skipped.
void EventLoop::Cancel(uint64_t timer) { timers_.erase(timer); }

void EventLoop::Post(std::function<void()> action) {
  {
    std::lock_guard lock(postedMutex_);
    posted_.push_back(std::move(action));
  }
  const uint64_t one = 1;
  if (write(wake_, &one, sizeof one) < 0) {
    // Only a saturated counter fails: the loop is woken anyway.
  }
}

void EventLoop::Stop() {
  stop_requested_ = true;
  const uint64_t one = 1;
  if (write(wake_, &one, sizeof one) < 0) {
    // As in Post.
  }
}

int EventLoop::WaitTimeoutMs() const {
  if (dueTimes_.empty()) return -1;
  // Rounded up so the wait does not end just before the timer and spin: a timer 2.3 ms away waits
  // 3 ms.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(dueTimes_.begin()->first - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

void EventLoop::RunDueTimers() {
  // now is taken once, so a timer that an action adds with a positive delay is not run in this
  // pass.
  auto now = Clock::now();
  while (!dueTimes_.empty() && dueTimes_.begin()->first <= now) {
    uint64_t id = dueTimes_.begin()->second;
    dueTimes_.erase(dueTimes_.begin());
    auto it = timers_.find(id);
    if (it == timers_.end()) continue;  // cancelled
    // Moved out and erased before running, so the action may call After or Cancel without leaving
    // a dangling iterator.
    auto action = std::move(it->second);
    timers_.erase(it);
    action();
  }
}

void EventLoop::RunPosted() {
  uint64_t count = 0;
  // Reading an eventfd returns its counter and resets it, so several Posts between rounds cost one
  // wake-up.
  if (read(wake_, &count, sizeof count) < 0) {
    // Nothing to drain: the counter was read already.
  }
  std::vector<std::function<void()>> actions;
  {
    std::lock_guard lock(postedMutex_);
    // Swapped under the lock and run outside it, so an action that posts again only queues work
    // and writes the eventfd for a later round.
    actions.swap(posted_);
  }
  for (auto& action : actions) action();
}

bool EventLoop::Round(int timeout_ms) {
  std::array<epoll_event, kMaxEvents> events;
  int count = epoll_wait(epoll_, events.data(), kMaxEvents, timeout_ms);
  // An interrupted wait gives count -1, which makes an empty round rather than a failure.
  if (count < 0 && errno != EINTR) return false;
  // A Stop from a handler ends dispatching here; the remaining events of the batch are dropped.
  for (int i = 0; i < count && !stop_requested_; ++i) {
    if (events[i].data.u64 == kWakeMark) {
      RunPosted();
      continue;
    }
    int fd = static_cast<int>(events[i].data.u64 & 0xFFFFFFFFu);
    auto generation = static_cast<uint32_t>(events[i].data.u64 >> 32);
    auto it = watched_.find(fd);
    if (it == watched_.end() || it->second.generation != generation) continue;
    Handler handler = it->second.handler;  // the handler may unwatch itself
    handler(events[i].events);
  }
  if (!stop_requested_) RunDueTimers();
  return true;
}

void EventLoop::Run() {
  while (!stop_requested_ && Round(WaitTimeoutMs())) {
  }
  // Cleared so the loop can be run again after a Stop.
  stop_requested_ = false;
}

void EventLoop::RunOnce(std::chrono::milliseconds limit) {
  const int timers = WaitTimeoutMs();
  const int wait = static_cast<int>(limit.count());
  // A negative timer value means no timer, so the limit alone applies; a timer 5 ms away under a
  // 50 ms limit waits 5 ms.
  Round(timers >= 0 && timers < wait ? timers : wait);
}

}  // namespace platform
