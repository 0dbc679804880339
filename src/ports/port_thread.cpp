/*
 * Runs one port's session on its own thread and lets the table hand it work and wait for the
 * result through BusyFlag. Start sets the flag before the thread exists, and Run clears it only
 * after the driver port was made or refused, so WaitIdle sees the outcome. Driver events and
 * delete requests are posted to the event loop and run there one at a time. The session lives on
 * Run's stack, so session_ points to it only while the loop can run.
 */
#include "ports/port_thread.h"

#include "platform/prompt.h"
#include "ports/port_texts.h"
#include "ports/text_format.h"

namespace ports {

void BusyFlag::Set() {
  std::lock_guard lock(mutex_);
  busy_ = true;
}

void BusyFlag::Clear() {
  {
    std::lock_guard lock(mutex_);
    busy_ = false;
  }
  cleared_.notify_all();
}

void BusyFlag::WaitClear() {
  std::unique_lock lock(mutex_);
  // The predicate covers spurious wakeups and a Clear that came before the wait began.
  cleared_.wait(lock, [this] { return !busy_; });
}

PortThread::PortThread(PortTarget target, DriverFactory make_driver, std::string device_path)
    : target_(std::move(target)), make_driver_(std::move(make_driver)),
      device_path_(std::move(device_path)) {
  status_.tcp_port = target_.tcp_port;
}

PortThread::~PortThread() { Stop(); }

bool PortThread::LoopTarget::Post(uint32_t message, uintptr_t, intptr_t) {
  // Other messages are refused; wParam and lParam are not used.
  if (message != kDriverEventMessage) return false;
  thread_.loop_.Post([this] {
    // Events posted before Run sets session_, or after the loop ends, are dropped.
    if (thread_.session_) thread_.session_->ProcessDriverEvents();
  });
  return true;
}

void PortThread::Start() {
  busy_.Set();
  thread_ = std::thread(&PortThread::Run, this);
}

void PortThread::DeletePort() {
  if (!thread_.joinable()) return;
  busy_.Set();
  // Set before posting, so a connect or send the session is waiting on ends and the loop reaches
  // the delete.
  delete_requested_ = true;
  loop_.Post([this] {
    // port_exists_ stays true only when the driver refused the delete.
    port_exists_ = session_->DeleteDriverPort() == kDeleteRefused;
    busy_.Clear();
  });
  busy_.WaitClear();
  delete_requested_ = false;
}

void PortThread::Stop() {
  if (!thread_.joinable()) return;
  // Set before stopping the loop, so any wait inside the session ends and the join can return.
  stopping_ = true;
  loop_.Stop();
  thread_.join();
}

void PortThread::Run() {
  PortSession session(make_driver_(driver_target_, &loop_), loop_, device_path_, status_);
  session.SetStopRequest([this] { return stopping_ || delete_requested_; });
  const int result = session.CreateDriverPort(target_);
  if (result != kSessionOk) {
    std::string text = FormatText(texts::kErrorCreatingPort, target_.name.c_str());
    if (const std::string cause = session.CreateFailure(); !cause.empty()) text += "\n(" + cause + ")";
    platform::CurrentPrompt().Notify(text, texts::kErrorCaption, platform::Icon::Error);
  }
  // Stored before busy_.Clear(), so a table thread woken by WaitIdle reads the final value.
  port_exists_ = result == kSessionOk;
  if (log_observer_) {
    status_.log.SetObserver(log_observer_);
    status_.log.SetLogging(true);
  }
  session_ = &session;
  busy_.Clear();

  loop_.Run();
  // A port still made when the loop ends is deleted here; port_exists_ then says whether it
  // survived.
  if (session.created()) session.DeleteDriverPort();
  port_exists_ = session.created();
  session_ = nullptr;
}

}  // namespace ports
