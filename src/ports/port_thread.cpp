#include "ports/port_thread.h"

#include <chrono>

#include "platform/prompt.h"
#include "ports/port_texts.h"
#include "ports/text_format.h"

namespace ports {
namespace {

constexpr auto kIdleWait = std::chrono::hours(1);

}  // namespace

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
  cleared_.wait(lock, [this] { return !busy_; });
}

PortThread::PortThread(PortTarget target, DriverFactory make_driver, std::string device_path)
    : target_(std::move(target)), make_driver_(std::move(make_driver)),
      device_path_(std::move(device_path)) {
  status_.tcp_port = target_.tcp_port;
}

PortThread::~PortThread() { Stop(); }

void PortThread::Start() {
  busy_.Set();
  thread_ = std::thread(&PortThread::Run, this);
}

void PortThread::DeletePort() {
  busy_.Set();
  delete_requested_ = true;
  if (!queue_.Post(kDeletePortMessage)) busy_.Clear();
  busy_.WaitClear();
  delete_requested_ = false;
}

void PortThread::Stop() {
  if (!thread_.joinable()) return;
  stopping_ = true;
  queue_.Close();
  thread_.join();
}

void PortThread::Run() {
  PortSession session(make_driver_(queue_), queue_, device_path_, status_);
  session.SetStopRequest([this] { return stopping_ || delete_requested_; });
  const int result = session.CreateDriverPort(target_);
  if (result != kSessionOk) {
    std::string text = FormatText(texts::kErrorCreatingPort, target_.name.c_str());
    if (const std::string cause = session.CreateFailure(); !cause.empty()) text += "\n(" + cause + ")";
    platform::CurrentPrompt().Notify(text, texts::kErrorCaption, platform::Icon::Error);
  }
  port_exists_ = result == kSessionOk;
  if (log_observer_) {
    status_.log.SetObserver(log_observer_);
    status_.log.SetLogging(true);
  }
  busy_.Clear();

  for (;;) {
    if (auto message = queue_.Take(kIdleWait)) {
      Handle(*message, session);
    } else if (stopping_) {
      break;  // the queue is closed and empty
    }
  }
  if (session.created()) session.DeleteDriverPort();
  port_exists_ = session.created();
}

void PortThread::Handle(const platform::Message& message, PortSession& session) {
  switch (message.message) {
    case kDriverEventMessage: session.ProcessDriverEvents(); break;
    case kDataArrivedMessage:
      session.OnDataArrived(static_cast<intptr_t>(message.wParam), message.lParam);
      break;
    case kDeletePortMessage:
      port_exists_ = session.DeleteDriverPort() == kDeleteRefused;
      busy_.Clear();
      break;
    default: break;
  }
}

}  // namespace ports
