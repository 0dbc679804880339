#pragma once
// What a port session shows in its status window: the status text, the byte
// counts and the log. Written by the session on its port thread, read by the
// status window and the table from other threads.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "ports/port_log.h"

namespace ports {

class PortStatus {
 public:
  std::string text() const {
    std::lock_guard lock(mutex_);
    return text_;
  }
  void SetText(std::string text) {
    std::lock_guard lock(mutex_);
    text_ = std::move(text);
  }

  // Bytes received from and sent to the server on this connection: 64 bits, as
  // a long session passes 2 GiB.
  std::atomic<int64_t> rx_count{0};
  std::atomic<int64_t> tx_count{0};
  std::atomic<bool> rfc2217{false};
  std::atomic<bool> strict_baud{false};
  std::string tcp_port;  // set before the port thread starts
  PortLog log;

 private:
  mutable std::mutex mutex_;
  std::string text_;
};

}  // namespace ports
