#pragma once
// The wait a search makes between its sends and receives: the socket's
// readiness notice (posted by platform::AsyncSelect) is delivered to this
// target, and the worker waits for it, for a time-out or for a cancel. The
// program's Please Wait dialog in forwarding mode is one implementation (its
// texts go to the main window's status bar); PlainSearchWait is the one
// without windows, for the command line and the tests.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/message_target.h"

namespace discovery {

class SearchWait : public platform::MessageTarget {
 public:
  static constexpr int kCancelled = 2;
  static constexpr int kTimedOut = 3;
  // `message` when it arrived, kCancelled or kTimedOut.
  virtual int WaitForMessage(uint32_t message, uint32_t timeout_ms) = 0;
  // A progress text (a string id) for the status bar.
  virtual void SetText(uint32_t string_id) = 0;
  // Ends the current wait and every later one with kCancelled until ClearCancel.
  virtual void Cancel() = 0;
  virtual void ClearCancel() = 0;
  virtual bool cancelled() const = 0;
};

// Status-bar text message: wParam = string id.
inline constexpr uint32_t kMsgStatusText = platform::kWmApp + 0x10;

// Notices are counted, not just flagged, so one that arrives before the wait
// starts is not lost. Texts go to `status_target` as kMsgStatusText.
class PlainSearchWait final : public SearchWait {
 public:
  explicit PlainSearchWait(platform::MessageTarget* status_target) : status_target_(status_target) {}
  bool Post(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0) override;
  int WaitForMessage(uint32_t message, uint32_t timeout_ms) override;
  void SetText(uint32_t string_id) override;
  void Cancel() override;
  void ClearCancel() override { cancelled_ = false; }
  bool cancelled() const override { return cancelled_; }

 private:
  platform::MessageTarget* status_target_;
  std::mutex mutex_;
  std::condition_variable changed_;
  uint32_t pending_message_ = 0;
  int pending_count_ = 0;
  std::atomic<bool> cancelled_{false};
};

}  // namespace discovery
