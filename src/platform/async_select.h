#pragma once
// The stand-in for WSAAsyncSelect with FD_READ: one reactor thread (epoll)
// posts a given message to a given target when a registered socket becomes
// readable. After one notice the socket stays quiet until the owner re-arms it,
// which the owner does after each receive, as Winsock does: a socket that still
// holds data is then reported again.

#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/message_target.h"

namespace platform {

// lParam of the notice: the read event with no error, as Winsock packs it.
inline constexpr intptr_t kAsyncSelectRead = 0x0001;

class AsyncSelect {
 public:
  static AsyncSelect& Instance();
  ~AsyncSelect();
  AsyncSelect(const AsyncSelect&) = delete;
  AsyncSelect& operator=(const AsyncSelect&) = delete;

  // Starts watching `fd`: `message` goes to `target` with wParam = fd and
  // lParam = kAsyncSelectRead when data waits. Returns 0 or an errno value.
  int Register(int fd, MessageTarget* target, uint32_t message);
  // Allows the next notice for `fd` (after a receive).
  void Rearm(int fd);
  // Stops watching `fd`; no notice for it is posted after this returns. Call
  // before closing the socket.
  void Unregister(int fd);

 private:
  AsyncSelect();
  void Run();

  struct Watch {
    int fd;
    MessageTarget* target;
    uint32_t message;
  };
  std::mutex mutex_;
  std::unordered_map<uint64_t, Watch> watches_;  // by registration id
  std::unordered_map<int, uint64_t> ids_;        // fd -> registration id
  uint64_t next_id_ = 1;
  int epoll_fd_ = -1;
  int wake_fd_ = -1;
  std::thread thread_;
};

}  // namespace platform
