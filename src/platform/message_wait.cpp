/*
 * Waits for one message number over a QueueTarget until a fixed deadline, checking a sticky cancel
 * flag before each take.
 */
#include "platform/message_wait.h"

#include <chrono>

namespace platform {
namespace {

// Posted by Cancel to wake a running wait; no program message uses it.
constexpr uint32_t kWakeForCancel = 0;

}  // namespace

bool QueueWait::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return queue_.Post(message, wParam, lParam);
}

void QueueWait::Cancel() {
  cancelled_ = true;
  // The extra message only wakes a Take that is blocked; the loop then sees cancelled_ and
  // returns.
  queue_.Post(kWakeForCancel);
}

int QueueWait::WaitForMessage(uint32_t message, uint32_t timeout_ms) {
  using Clock = std::chrono::steady_clock;
  // The deadline is computed once, so messages of other numbers shorten the remaining wait instead
  // of restarting it.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (cancelled_) return kWaitCancelled;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return kWaitTimedOut;
    std::optional<Message> got = queue_.Take(left);
    // A message of another number is taken from the queue and dropped.
    if (got && got->message == message) return static_cast<int>(message);
  }
}

}  // namespace platform
