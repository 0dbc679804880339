/*
 * One inotify descriptor and one thread serve every watched path. Add starts the thread with the
 * first watch, and Remove stops it after the last, both under life_mutex_. The thread polls the
 * inotify descriptor and a stop eventfd. ReadEvents, run with mutex_ held, maps each event's watch
 * descriptor to a key, records it in that entry's pending list and writes the entry's wake
 * eventfd. Take also drains the kernel queue itself, so a caller never misses events the thread
 * has not read yet.
 */
#include "platform/open_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace platform {
namespace {

constexpr uint32_t kOpenCloseMask = IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE;

// Adds one to the eventfd counter, making the descriptor readable.
void Signal(int fd) {
  const uint64_t one = 1;
  if (write(fd, &one, sizeof one) < 0) {
    // Fails only when the counter is saturated: the reader is woken anyway.
  }
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

OpenWatch& OpenWatch::Shared() {
  static OpenWatch watch;
  return watch;
}

// Entries are cleared first so the emptiness check in StopWhenIdle passes and the thread is joined
// even when watches are still registered.
OpenWatch::~OpenWatch() {
  std::lock_guard life(life_mutex_);
  {
    std::lock_guard lock(mutex_);
    entries_.clear();
    keys_.clear();
  }
  StopWhenIdle();
}

void OpenWatch::StopWhenIdle() {
  {
    std::lock_guard lock(mutex_);
    if (!entries_.empty()) return;
  }
  if (thread_.joinable()) {
    Signal(stop_fd_);
    thread_.join();
  }
  CloseFd(inotify_fd_);
  CloseFd(stop_fd_);
}

int OpenWatch::Add(const std::string& path, int wake_fd) {
  std::lock_guard life(life_mutex_);
  if (!thread_.joinable()) {
    inotify_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    stop_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // StopWhenIdle closes whichever descriptor did open; no thread is running yet and no entries
    // exist.
    if (inotify_fd_ < 0 || stop_fd_ < 0) {
      const int error = errno;
      StopWhenIdle();
      return -error;
    }
    thread_ = std::thread(&OpenWatch::Run, this);
  }
  int key = 0;
  int error = 0;
  {
    std::lock_guard lock(mutex_);
    const int wd = inotify_add_watch(inotify_fd_, path.c_str(), kOpenCloseMask);
    if (wd >= 0) {
      // Keys start at 1 and only grow, so a key is always positive and never reused, unlike a
      // negative errno return.
      key = next_key_++;
      entries_[key] = {wake_fd, wd, {}, 0, 0};
      keys_[wd] = key;
    } else {
      error = errno;
    }
  }
  if (error != 0) {
    // Stops the thread again when this failed watch would have been the only one.
    StopWhenIdle();
    return -error;
  }
  return key;
}

void OpenWatch::Remove(int key) {
  std::lock_guard life(life_mutex_);
  {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end()) return;
    if (it->second.wd >= 0) {
      inotify_rm_watch(inotify_fd_, it->second.wd);
      keys_.erase(it->second.wd);
    }
    entries_.erase(it);
  }
  StopWhenIdle();
}

// mutex_ is held for the whole call, so the thread cannot read the action's own events in between.
// For an unknown key the action simply runs with nothing filtered.
void OpenWatch::Unseen(int key, const std::function<void()>& action) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    action();
    return;
  }
  // Events already queued are the port's; the kernel queues those of the
  // action before its close returns, so one read afterwards meets them.
  ReadEvents();
  // One open and one read-only close are expected from the action; the earlier ReadEvents ensures
  // the counters apply only to its events.
  it->second.own_opens = 1;
  it->second.own_closes = 1;
  action();
  ReadEvents();
  it->second.own_opens = 0;
  it->second.own_closes = 0;
}

std::vector<OpenWatch::Event> OpenWatch::Take(int key) {
  std::lock_guard lock(mutex_);
  ReadEvents();
  std::vector<Event> taken;
  auto it = entries_.find(key);
  if (it != entries_.end()) taken.swap(it->second.pending);
  return taken;
}

bool OpenWatch::Record(Entry& entry, Event event, int* own) {
  // A positive counter absorbs one matching event instead of recording it.
  if (own && *own > 0) {
    --*own;
    return false;
  }
  entry.pending.push_back(event);
  return true;
}

void OpenWatch::ReadEvents() {
  // Aligned so that the records can be read in place as inotify_event.
  alignas(inotify_event) std::array<char, 4096> raw;
  for (;;) {
    const ssize_t n = read(inotify_fd_, raw.data(), raw.size());
    // The descriptor is non-blocking, so an empty queue ends the loop with -1.
    if (n <= 0) return;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(raw.data() + at);
      // Each record is the fixed header followed by len bytes of name.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      // A watch removed meanwhile (its port deleted) reports nothing.
      auto key = keys_.find(event->wd);
      if (key == keys_.end()) continue;
      Entry& entry = entries_[key->second];
      // The port's own descriptor is read-only: a program's close (nearly
      // always of a descriptor opened for writing) is never merged with it.
      bool seen = false;
      if (event->mask & IN_OPEN) seen = Record(entry, Event::kOpened, &entry.own_opens);
      // Closes of descriptors opened for writing are never counted as the port's own.
      if (event->mask & IN_CLOSE_WRITE) seen = Record(entry, Event::kClosed, nullptr);
      if (event->mask & IN_CLOSE_NOWRITE) seen = Record(entry, Event::kClosed, &entry.own_closes);
      if (seen) Signal(entry.wake_fd);
    }
  }
}

void OpenWatch::Run() {
  for (;;) {
    // Rebuilt every pass because poll overwrites revents; a stop signal wins over pending events.
    std::array<pollfd, 2> fds{{{stop_fd_, POLLIN, 0}, {inotify_fd_, POLLIN, 0}}};
    if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
    if (fds[0].revents & POLLIN) return;
    if (fds[1].revents & POLLIN) {
      std::lock_guard lock(mutex_);
      ReadEvents();
    }
  }
}

}  // namespace platform
