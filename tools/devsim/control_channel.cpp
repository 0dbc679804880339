/*
 * Reads newline-ended command lines from standard input and from UNIX socket clients, hands each
 * to the executor and writes its answer back. partialLines_ holds each source's unfinished text
 * and is also the set of watched descriptors that Drop and the destructor unwatch and close;
 * standard input is never closed. Clients reach the handler only through the listener that Listen
 * sets up.
 */
#include "control_channel.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "net_util.h"

namespace devsim {
namespace {
// A line longer than this is not a command; the client is dropped.
constexpr std::size_t kMaxLine = 4096;

// Writes the whole answer, retrying after EINTR; on any other error or a zero write it gives up
// silently, and the client is not dropped here.
void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}
}  // namespace

ControlChannel::~ControlChannel() {
  for (auto& [fd, unused] : partialLines_) {
    loop_.Unwatch(fd);
    if (fd != STDIN_FILENO) close(fd);
  }
  if (listener_ >= 0) {
    loop_.Unwatch(listener_);
    CloseFd(listener_);
    unlink(path_.c_str());
  }
}

void ControlChannel::WatchStdin() {
  // stdin gets an entry only when Watch succeeds, so the destructor never unwatches a descriptor
  // that was not watched.
  if (loop_.Watch(STDIN_FILENO, platform::kEventIn, [this](uint32_t) { OnReadable(STDIN_FILENO, STDOUT_FILENO); }))
    partialLines_[STDIN_FILENO];
}

std::string ControlChannel::Listen(const std::string& path) {
  sockaddr_un address{};
  // sun_path must also hold the terminating NUL, hence >= rather than >.
  if (path.size() >= sizeof address.sun_path) return "control socket path too long";
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // A socket file left at the path would make bind fail, so it is removed first.
  unlink(path.c_str());
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 4) != 0)
    return "control socket " + path + ": " + std::strerror(errno);
  path_ = path;
  loop_.Watch(listener_, platform::kEventIn, [this](uint32_t) {
    int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    partialLines_[client];
    loop_.Watch(client, platform::kEventIn, [this, client](uint32_t) { OnReadable(client, client); });
  });
  return {};
}

void ControlChannel::Drop(int fd) {
  loop_.Unwatch(fd);
  partialLines_.erase(fd);
  if (fd != STDIN_FILENO) close(fd);
}

void ControlChannel::OnReadable(int fd, int answerFd) {
  char buffer[1024];
  ssize_t n = read(fd, buffer, sizeof buffer);
  if (n < 0 && errno == EINTR) return;
  if (n <= 0) {
    Drop(fd);  // end of input: the simulator keeps running
    return;
  }
  std::string& pending = partialLines_[fd];
  pending.append(buffer, static_cast<std::size_t>(n));
  // A read may hold several lines or part of one; complete lines run in order. For example,
  // "list\r\nqu" runs "list" with its '\r' stripped and keeps "qu" for the next read.
  for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
    std::string line = pending.substr(0, end);
    pending.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    WriteAll(answerFd, execute_(line));
  }
  // Only unfinished text is measured, so a client is dropped once more than 4096 bytes arrive
  // without a newline.
  if (pending.size() > kMaxLine) Drop(fd);
}

}  // namespace devsim
