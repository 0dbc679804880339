#pragma once
// The shared "Please Wait" window of long operations, and the message-pumping
// wait behind it. WaitForMessage keeps the interface alive until the awaited
// message reaches this dialog, the user cancels, or the time runs out; it shows
// the dialog only when the wait lasts longer than 300 ms, so short operations
// never flash a window. In forwarding mode (a device search's own instance)
// nothing is ever shown: texts go to the main window's status bar as 0x8010.
//
// Threads: the dialog lives on the user-interface thread. Post() may be called
// from any thread; the message is handled on the user-interface thread, which
// sets the received flag. WaitForMessage may run on a worker thread (forwarding
// mode); it sees the flags set on the user-interface thread within 10 ms.

#include <QDialog>
#include <QPointer>
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/message_wait.h"
#include "platform/tick_counter.h"

class ProgressLabel;
class QPushButton;

class PleaseWaitDialog : public QDialog, public platform::MessageWait {
  Q_OBJECT
 public:
  static constexpr int kResultCancelled = kWaitCancelled;
  static constexpr int kResultTimedOut = kWaitTimedOut;
  // A wait for this message is a pause: the dialog never receives it.
  static constexpr uint32_t kPauseMessage = 2;
  static constexpr uint32_t kShowAfterMs = 300;

  // `main_window` becomes the parent when Show gets none and receives the
  // forwarded texts (it must be a platform::MessageTarget to receive them, or
  // `status_target` is given). The window is created hidden.
  PleaseWaitDialog(QWidget* main_window, bool forwarding, platform::MessageTarget* status_target = nullptr,
                   platform::TickSource ticks = platform::GetTickCount);
  ~PleaseWaitDialog() override;

  void SetText(const std::string& text, bool keep = false);
  void SetText(uint32_t string_id, bool keep = false) override;
  void SetProgress(int percent);
  void Show(QWidget* parent = nullptr, QWidget* centre_on = nullptr);
  void Hide();
  // 2 when cancelled, `message` when it arrived, 3 when `timeout_ms` passed.
  int WaitForMessage(uint32_t message, uint32_t timeout_ms) override;

  // Delivers a message to the dialog from any thread.
  bool Post(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0) override;
  // What the Cancel button does; also callable from other code (stopping a search).
  void Cancel() { cancelled_ = true; }

  uint32_t last_wparam() const { return last_wparam_; }
  int32_t last_lparam() const { return last_lparam_; }
  bool forwarding() const { return forwarding_; }
  bool shown() const { return visible_; }
  int nesting() const { return nesting_; }
  QString current_text() const;
  int progress() const { return progress_; }
  QPushButton* cancel_button() const { return cancel_; }

 protected:
  // Esc and the window's close button cancel the wait but keep the dialog.
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
  void ApplyText(const QString& text, bool keep);
  void PumpMessages();

  const bool forwarding_;
  QPointer<QWidget> main_window_;
  platform::MessageTarget* status_target_;
  platform::TickSource ticks_;
  ProgressLabel* label_;
  QPushButton* cancel_;

  std::atomic<uint32_t> awaited_{0};
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> received_{false};
  std::atomic<uint32_t> last_wparam_{0};
  std::atomic<int32_t> last_lparam_{0};
  std::atomic<int> nesting_{0};
  bool visible_ = false;
  QPointer<QWidget> parent_;
  QPointer<QWidget> centre_on_;
  bool text_reset_ = false;
  int progress_ = 0;
};
