#pragma once
// A wait for one message with a cancel: what a long operation needs of the
// "Please Wait" window it runs in. The window receives the message (it is the
// message target the operation hands to others), shows the operation's text,
// and returns when the message arrived, the user cancelled, or time ran out.
// The GUI's PleaseWaitDialog is one; QueueWait below serves threads and
// programs without windows.

#include <atomic>
#include <cstdint>

#include "platform/message_target.h"

namespace platform {

class MessageWait : public MessageTarget {
 public:
  static constexpr int kWaitCancelled = 2;
  static constexpr int kWaitTimedOut = 3;

  // `message` when it arrived, kWaitCancelled, or kWaitTimedOut after `timeout_ms`.
  virtual int WaitForMessage(uint32_t message, uint32_t timeout_ms) = 0;
  // The text shown during the wait, as a string-table id; `keep` leaves a text
  // that is already shown.
  virtual void SetText(uint32_t string_id, bool keep) = 0;
};

// A wait over a plain queue: every posted message is kept until a wait takes
// it, so a message that arrives between two waits is not lost. Cancel may be
// called from any thread and ends the running wait and every later one.
class QueueWait final : public MessageWait {
 public:
  bool Post(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0) override;
  int WaitForMessage(uint32_t message, uint32_t timeout_ms) override;
  void SetText(uint32_t, bool) override {}
  void Cancel();
  bool cancelled() const { return cancelled_; }

 private:
  QueueTarget queue_;
  std::atomic<bool> cancelled_{false};
};

}  // namespace platform
