/*
 * Runs one epoll thread for the process that turns readable descriptors into posted messages.
 * Register adds a descriptor with one-shot read interest under a fresh id, Rearm enables it again
 * after a notice, and Unregister removes it. These calls and the notice loop share mutex_, which
 * guards both maps. Writing to the eventfd stops the thread when the singleton is destroyed.
 */
#include "platform/async_select.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {
// Data value reserved for the wake eventfd; registration ids start at 1, so none matches it.
constexpr uint64_t kWakeId = 0;
constexpr int kMaxEvents = 16;
// One-shot: after one readiness report the kernel disables the descriptor until EPOLL_CTL_MOD arms
// it again.
constexpr uint32_t kReadOnce = EPOLLIN | EPOLLONESHOT;
}  // namespace

AsyncSelect& AsyncSelect::Instance() {
  static AsyncSelect instance;
  return instance;
}

AsyncSelect::AsyncSelect() {
  epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = kWakeId;
  epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, wake_fd_, &event);
  thread_ = std::thread(&AsyncSelect::Run, this);
}

AsyncSelect::~AsyncSelect() {
  const uint64_t one = 1;
  // An eventfd write of 1 cannot fail short of a full counter.
  (void)!write(wake_fd_, &one, sizeof one);
  thread_.join();
  close(wake_fd_);
  close(epoll_fd_);
}

int AsyncSelect::Register(int fd, MessageTarget* target, uint32_t message) {
  std::lock_guard lock(mutex_);
  // A descriptor is registered once; a second call returns EEXIST and leaves the first
  // registration as it was.
  if (ids_.count(fd) != 0) return EEXIST;
  const uint64_t id = next_id_++;
  epoll_event event{};
  event.events = kReadOnce;
  event.data.u64 = id;
  // On failure the id is spent but nothing is recorded.
  if (epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &event) != 0) return errno;
  watches_[id] = {fd, target, message};
  ids_[fd] = id;
  return 0;
}

void AsyncSelect::Rearm(int fd) {
  std::lock_guard lock(mutex_);
  const auto found = ids_.find(fd);
  if (found == ids_.end()) return;
  epoll_event event{};
  event.events = kReadOnce;
  event.data.u64 = found->second;
  // Reuses the stored id, so the next notice still matches its registration.
  epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, fd, &event);
}

void AsyncSelect::Unregister(int fd) {
  std::lock_guard lock(mutex_);
  const auto found = ids_.find(fd);
  if (found == ids_.end()) return;
  epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
  watches_.erase(found->second);
  ids_.erase(found);
}

void AsyncSelect::Run() {
  epoll_event events[kMaxEvents];
  for (;;) {
    const int count = epoll_wait(epoll_fd_, events, kMaxEvents, -1);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return;
    // The lock is held while posting, so Unregister cannot return between the lookup and the Post
    // for that descriptor.
    std::lock_guard lock(mutex_);
    for (int i = 0; i < count; ++i) {
      // The wake event ends the thread at once, even with other events left in the batch.
      if (events[i].data.u64 == kWakeId) return;
      // A notice for a registration that has since been removed is dropped: the
      // id is never reused, even when the descriptor number is.
      const auto found = watches_.find(events[i].data.u64);
      if (found == watches_.end()) continue;
      found->second.target->Post(found->second.message, static_cast<uintptr_t>(found->second.fd), kAsyncSelectRead);
    }
  }
}

}  // namespace platform
