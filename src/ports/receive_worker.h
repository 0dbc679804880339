#pragma once
// The thread that receives from one TCP connection of a port session. It fills
// the session's receive buffer only while the buffer is free (pending 0), then
// sets pending and posts kDataArrivedMessage; the session hands the bytes on
// and frees the buffer, which wakes the worker at once.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/message_target.h"
#include "platform/socket.h"

namespace ports {

// To the port thread: wParam = bytes now pending, or kReceiveFailed;
// lParam = the connection the report belongs to.
inline constexpr uint32_t kDataArrivedMessage = platform::kWmUser + 1;

// The hand-over between a worker and its session.
struct ReceiveBuffer {
  static constexpr size_t kSize = 1024;
  static constexpr size_t kBlock = 128;  // most bytes taken by one receive

  std::array<uint8_t, kSize> data{};
  std::atomic<int32_t> pending{0};  // bytes waiting in data; 0 = free
  std::mutex mutex;
  std::condition_variable freed;
  std::condition_variable filled;

  // Called by the session when it has handed the bytes on.
  void Release();
  // Called by the worker when it has put bytes in.
  void Fill(int32_t count);
  // Waits until bytes are pending, at most `limit`. True when they are.
  bool WaitFilled(std::chrono::milliseconds limit);
};

class ReceiveWorker {
 public:
  // Starts receiving from `socket` for connection `connection`.
  ReceiveWorker(platform::Socket& socket, intptr_t connection, ReceiveBuffer& buffer,
                platform::MessageTarget& session);
  // Stops and waits for the thread (see Stop).
  ~ReceiveWorker();
  ReceiveWorker(const ReceiveWorker&) = delete;
  ReceiveWorker& operator=(const ReceiveWorker&) = delete;

  // Ends a blocking receive by shutting the socket down, then waits for the
  // thread to end. The socket itself stays open for its owner to close.
  void Stop();
  // The Winsock number of the failure the worker reported.
  uint32_t error() const { return error_; }

 private:
  void Run();
  bool WaitForFreeBuffer();

  platform::Socket& socket_;
  const intptr_t connection_;
  ReceiveBuffer& buffer_;
  platform::MessageTarget& session_;
  std::atomic<bool> stop_{false};
  std::atomic<uint32_t> error_{0};
  std::thread thread_;
};

}  // namespace ports
