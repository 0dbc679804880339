#pragma once
// One inotify instance for every virtual port of the process: the kernel's
// default allows 128 instances per user, and a port needs only one watch (the
// opens and closes of its pty slave). A thread of the watch's own reads the
// events and hands each to its port: the event's kinds are added to the
// port's pending bits and the port's wake-up descriptor (an eventfd) is
// written. The thread runs while at least one watch exists.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

class OpenWatch {
 public:
  // Pending bits of a watch.
  static constexpr uint32_t kOpened = 0x1;
  static constexpr uint32_t kClosed = 0x2;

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
  // While paused the watch reports nothing (the port opens its own slave).
  void Pause(int key);
  void Resume(int key);
  // Takes every event the kernel has queued so far, then returns the key's
  // pending bits and clears them.
  uint32_t Take(int key);

 private:
  struct Entry {
    int wake_fd = -1;
    int wd = -1;  // -1 while paused
    uint32_t pending = 0;
    std::string path;
  };
  // With life_mutex_ held: ends the thread and the instance once no watch is left.
  void StopWhenIdle();
  // The rest run with mutex_ held.
  void ReadEvents();
  void Wake(Entry& entry);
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
