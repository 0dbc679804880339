#include "platform/unblocked_write.h"

#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

// A pipe or terminal that polls writable takes at least PIPE_BUF bytes at once,
// so each piece of that size goes out whole or waits for no reader.
bool WriteWithoutWaiting(int fd, std::string_view text) {
  while (!text.empty()) {
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, 0) != 1 || !(p.revents & POLLOUT)) return false;
    const size_t piece = std::min<size_t>(text.size(), PIPE_BUF);
    const ssize_t written = ::write(fd, text.data(), piece);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace platform
