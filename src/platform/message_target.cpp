/*
 * A mutex-guarded deque with a condition variable: Post appends and wakes one waiter, Take waits
 * for a message or Close, and Close wakes every waiter.
 */
#include "platform/message_target.h"

namespace platform {

bool QueueTarget::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    queue_.push_back({message, wParam, lParam});
  }
  // Notifies after the lock is released, so the woken thread does not block straight away on the
  // mutex.
  ready_.notify_one();
  return true;
}

std::optional<Message> QueueTarget::Take(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  ready_.wait_for(lock, timeout, [this] { return !queue_.empty() || closed_; });
  // Reached on timeout or after Close with nothing queued; queued messages are still handed out
  // after Close.
  if (queue_.empty()) return std::nullopt;
  Message m = queue_.front();
  queue_.pop_front();
  return m;
}

std::optional<Message> QueueTarget::TryTake() { return Take(std::chrono::milliseconds(0)); }

void QueueTarget::Close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  ready_.notify_all();
}

}  // namespace platform
