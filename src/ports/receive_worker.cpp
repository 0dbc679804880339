#include "ports/receive_worker.h"

#include "ports/session_result.h"

namespace ports {
namespace {

// Windows Sockets' "graceful shutdown in progress": the server closed the
// connection in order. The session treats it as any other failure, so the port
// shows "Closed" instead of a worker receiving from a dead connection.
constexpr uint32_t kWsaEDiscon = 10101;

}  // namespace

void ReceiveBuffer::Release() {
  {
    std::lock_guard lock(mutex);
    pending = 0;
  }
  freed.notify_all();
}

void ReceiveBuffer::Fill(int32_t count) {
  {
    std::lock_guard lock(mutex);
    pending = count;
  }
  filled.notify_all();
}

bool ReceiveBuffer::WaitFilled(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex);
  return filled.wait_for(lock, limit, [this] { return pending != 0; });
}

ReceiveWorker::ReceiveWorker(platform::Socket& socket, intptr_t connection, ReceiveBuffer& buffer,
                             platform::MessageTarget& session)
    : socket_(socket), connection_(connection), buffer_(buffer), session_(session),
      thread_(&ReceiveWorker::Run, this) {}

ReceiveWorker::~ReceiveWorker() { Stop(); }

void ReceiveWorker::Stop() {
  if (!thread_.joinable()) return;
  socket_.Shutdown();
  {
    std::lock_guard lock(buffer_.mutex);
    stop_ = true;
  }
  buffer_.freed.notify_all();
  thread_.join();
}

bool ReceiveWorker::WaitForFreeBuffer() {
  std::unique_lock lock(buffer_.mutex);
  buffer_.freed.wait(lock, [this] { return stop_ || buffer_.pending == 0; });
  return !stop_;
}

void ReceiveWorker::Run() {
  while (WaitForFreeBuffer()) {
    const platform::SocketResult received = socket_.Receive(buffer_.data.data(), ReceiveBuffer::kBlock);
    if (!received.ok() || received.bytes == 0) {
      error_ = received.ok() ? kWsaEDiscon : received.error;
      session_.Post(kDataArrivedMessage, static_cast<uintptr_t>(kReceiveFailed), connection_);
      return;
    }
    if (stop_) return;
    buffer_.Fill(static_cast<int32_t>(received.bytes));
    session_.Post(kDataArrivedMessage, received.bytes, connection_);
  }
}

}  // namespace ports
