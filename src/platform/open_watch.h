#pragma once
// One inotify instance for every virtual port of the process: the kernel's
// default allows 128 instances per user, and a port needs only one watch (the
// opens and closes of its pty slave). A thread of the watch's own reads the
// events and hands each to its port: the event's kinds are added to the
// port's pending events, in the order they happened, and the port's wake-up
// descriptor (an eventfd) is written. The thread runs while at least one
// watch exists.
//
// The kernel merges an event with the one before it only when both are the
// same and the first is still unread, so an open that follows a close is
// always seen as such: that is how a close and a reopen in quick succession
// are told apart from a port that stayed open.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

class OpenWatch {
 public:
  enum class Event : uint8_t { kOpened, kClosed };

  // The process's watch.
  static OpenWatch& Shared();

  OpenWatch() = default;
  ~OpenWatch();
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;

  // Watches the opens and closes of `path`; `wake_fd` is written when some
  // happened. Returns a key (> 0), or minus an errno value.
  int Add(const std::string& path, int wake_fd);
  void Remove(int key);
  // Runs `action`, which opens the watched file read-only and closes it once
  // (the port taking its own descriptor of the slave): that open and close
  // are not reported, the events of others before, during and after it are.
  void Unseen(int key, const std::function<void()>& action);
  // Takes every event the kernel has queued so far, then returns the key's
  // pending events, oldest first, and clears them.
  std::vector<Event> Take(int key);

 private:
  struct Entry {
    int wake_fd = -1;
    int wd = -1;
    std::vector<Event> pending;
    // Events of the port's own descriptor, left out while Unseen runs.
    int own_opens = 0;
    int own_closes = 0;
  };
  // With life_mutex_ held: ends the thread and the instance once no watch is left.
  void StopWhenIdle();
  // The rest run with mutex_ held.
  void ReadEvents();
  // Adds `event` to the entry's pending ones unless it is one of the port's
  // own (`own`, when given, counts those still expected); true when added.
  static bool Record(Entry& entry, Event event, int* own);
  void Run();

  // Held by Add and Remove, so that the thread and the instance start and end
  // with the first and last watch.
  std::mutex life_mutex_;
  std::mutex mutex_;
  int inotify_fd_ = -1;
  int stop_fd_ = -1;  // eventfd: the thread ends
  std::thread thread_;
  int next_key_ = 1;
  std::map<int, Entry> entries_;  // by key
  std::map<int, int> keys_;       // key by watch descriptor
};

}  // namespace platform
