#pragma once
// Writes to a non-blocking descriptor without losing bytes: what the
// descriptor does not take now waits and goes out when it becomes writable.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/event_loop.h"

namespace devsim {

class ByteOutlet {
 public:
  explicit ByteOutlet(platform::EventLoop& loop) : loop_(loop) {}
  // fd must already be watched by the loop for platform::kEventIn; the outlet
  // adds platform::kEventOut while bytes wait. onError runs when a write fails.
  void Attach(int fd, std::function<void()> onError);
  void Detach();
  void Write(std::span<const uint8_t> bytes);
  // Call from the descriptor's handler on platform::kEventOut.
  void OnWritable();
  std::size_t Waiting() const { return pending_.size(); }
  // Input is paused while this much waits (a client that stops reading).
  static constexpr std::size_t kHighWater = 64 * 1024;

 private:
  void Flush();
  void UpdateInterest();

  platform::EventLoop& loop_;
  int fd_ = -1;
  std::function<void()> onError_;
  std::vector<uint8_t> pending_;
};

}  // namespace devsim
