#pragma once
// A receiver of (message, wParam, lParam) triples that may be posted from any
// thread and are handled on the receiver's own thread: the stand-in for a
// window handle with PostMessage. The program's own message numbers keep their
// values as named constants next to the code that handles them.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

namespace platform {

struct Message {
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

// Base of the program's private messages (WM_APP) and of WM_USER.
inline constexpr uint32_t kWmUser = 0x0400;
inline constexpr uint32_t kWmApp = 0x8000;

class MessageTarget {
 public:
  virtual ~MessageTarget() = default;
  // Queues the message for the target's thread. Never blocks on the target's
  // handling. Returns false when the target no longer accepts messages.
  virtual bool Post(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0) = 0;
};

// A target backed by a plain queue: worker threads and tests take messages
// from it with Take().
class QueueTarget final : public MessageTarget {
 public:
  bool Post(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0) override;
  // Waits up to `timeout` for the next message.
  std::optional<Message> Take(std::chrono::milliseconds timeout);
  // The next message without waiting.
  std::optional<Message> TryTake();
  // Stops accepting messages; Take() returns what is queued, then nothing.
  void Close();

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Message> queue_;
  bool closed_ = false;
};

}  // namespace platform
