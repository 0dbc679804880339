/*
 * Queues bytes for a non-blocking descriptor and writes as much as it takes, keeping the rest in
 * pending_. Write and each writable event drain the queue; then UpdateInterest asks the loop for
 * writability only while bytes wait, and stops reading input once kHighWater bytes wait. Attach
 * and Detach both empty the queue, so nothing carries over to another descriptor.
 */
#include "byte_outlet.h"

#include <unistd.h>

#include <cerrno>

namespace devsim {

void ByteOutlet::Attach(int fd, std::function<void()> onError) {
  fd_ = fd;
  onError_ = std::move(onError);
  pending_.clear();
}

void ByteOutlet::Detach() {
  fd_ = -1;
  pending_.clear();
}

void ByteOutlet::Write(std::span<const uint8_t> bytes) {
  if (fd_ < 0) return;
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  Flush();
}

void ByteOutlet::OnWritable() { Flush(); }

void ByteOutlet::Flush() {
  while (!pending_.empty()) {
    ssize_t n = write(fd_, pending_.data(), pending_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n < 0) {
      pending_.clear();
      if (onError_) onError_();
      return;
    }
    pending_.erase(pending_.begin(), pending_.begin() + n);
  }
  UpdateInterest();
}

void ByteOutlet::UpdateInterest() {
  if (fd_ < 0) return;
  uint32_t events = platform::kEventIn;
  if (!pending_.empty()) events |= platform::kEventOut;
  // Example: 70000 bytes waiting sets kEventOut and clears kEventIn, so input is not read again
  // until fewer than 65536 bytes wait.
  if (pending_.size() >= kHighWater) events &= ~static_cast<uint32_t>(platform::kEventIn);
  loop_.Modify(fd_, events);
}

}  // namespace devsim
