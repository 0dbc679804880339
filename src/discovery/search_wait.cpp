/*
 * Counts posted notices under a mutex and lets a worker sleep on a condition variable until the
 * awaited message is counted, a cancel is set or the time runs out.
 */
#include "discovery/search_wait.h"

#include <chrono>

namespace discovery {

bool PlainSearchWait::Post(uint32_t message, uintptr_t, intptr_t) {
  {
    std::lock_guard lock(mutex_);
    // Only the latest message's notices are counted, and a different message restarts the count.
    if (pending_message_ != message) pending_count_ = 0;
    pending_message_ = message;
    ++pending_count_;
  }
  changed_.notify_all();
  return true;
}

int PlainSearchWait::WaitForMessage(uint32_t message, uint32_t timeout_ms) {
  std::unique_lock lock(mutex_);
  const bool arrived = changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
    return cancelled_ || (pending_message_ == message && pending_count_ > 0);
  });
  // A cancel wins over a notice that arrived in the same wait.
  if (cancelled_) return kCancelled;
  if (!arrived) return kTimedOut;
  pending_count_ = 0;
  return static_cast<int>(message);
}

void PlainSearchWait::SetText(uint32_t string_id) {
  if (status_target_) status_target_->Post(kMsgStatusText, string_id);
}

void PlainSearchWait::Cancel() {
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  changed_.notify_all();
}

}  // namespace discovery
