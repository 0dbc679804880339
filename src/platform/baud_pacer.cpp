/*
 * A token bucket: each Take first adds the bytes the line could have sent since the previous call,
 * caps the bucket at kBurst's worth, then hands out as many of the wanted bytes as it holds whole.
 */
#include "platform/baud_pacer.h"

#include <algorithm>

namespace platform {

size_t BaudPacer::Take(size_t wanted, uint32_t baud, Clock::time_point now) {
  const double bytes_per_second = static_cast<double>(baud) / kBitsPerByte;
  // At 9600 baud that is 960 bytes a second and 96 bytes per burst; the floor of one byte lets
  // very slow lines still send.
  const double capacity =
      std::max(1.0, bytes_per_second * std::chrono::duration<double>(kBurst).count());
  if (!started_) {
    started_ = true;
    bucket_ = capacity;
  } else if (now > last_) {
    bucket_ += std::chrono::duration<double>(now - last_).count() * bytes_per_second;
  }
  // A clock reading older than last_ adds nothing and does not move last_ back.
  last_ = std::max(last_, now);
  bucket_ = std::min(bucket_, capacity);
  const size_t allowed = std::min(wanted, static_cast<size_t>(bucket_));
  bucket_ -= static_cast<double>(allowed);
  return allowed;
}

}  // namespace platform
