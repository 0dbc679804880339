#pragma once
// Paces bytes to the rate a real serial line would carry them: 10 bit times
// per byte (start bit, 8 data bits, stop bit). A bucket fills with the bytes
// the line could have sent since the last call, up to what it sends in
// kBurst, so a caller that comes back after a pause does not get a flood.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace platform {

class BaudPacer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr uint32_t kBitsPerByte = 10;
  static constexpr std::chrono::milliseconds kBurst{100};

  // How many of `wanted` bytes may go out at `now`; takes them from the bucket.
  size_t Take(size_t wanted, uint32_t baud, Clock::time_point now);
  // Gives back bytes taken but not sent.
  void Refund(size_t bytes) { bucket_ += static_cast<double>(bytes); }
  // Starts over with a full bucket (e.g. when the line is opened).
  void Reset() { started_ = false; }

 private:
  bool started_ = false;
  Clock::time_point last_{};
  double bucket_ = 0;  // bytes
};

}  // namespace platform
