#pragma once
// A device server's serial port on loopback that echoes what it receives, raw,
// one thread per connection. It can reset every connection after a given
// number of bytes to play a server that fails mid-stream, or flood every
// connection with bytes for as long as it lasts.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_socket.h"

class EchoServer {
 public:
  // Listens on the given loopback port (0: any free one).
  explicit EchoServer(uint16_t port = 0) {
    listener_ = test_support::ListenOnLoopback(port, 64, &port_);
    acceptor_ = std::thread(&EchoServer::Accept, this);
  }
  ~EchoServer() {
    stop_ = true;
    acceptor_.join();
    ::close(listener_);
    std::lock_guard lock(mutex_);
    for (auto& worker : workers_) worker.join();
  }
  std::string port_text() const { return std::to_string(port_); }
  // Resets each connection once it has echoed this many bytes (0: never).
  void ResetAfter(size_t bytes) { reset_after_ = bytes; }
  // Sends bytes on every new connection without pause instead of echoing.
  void Flood() { flood_ = true; }
  int connections() const { return connections_; }

 private:
  bool Wait(int fd, short events = POLLIN) {
    while (!stop_) {
      pollfd p{fd, events, 0};
      if (::poll(&p, 1, 50) == 1) return true;
    }
    return false;
  }
  void Accept() {
    while (Wait(listener_)) {
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      ++connections_;
      std::lock_guard lock(mutex_);
      workers_.emplace_back(flood_ ? &EchoServer::Send : &EchoServer::Echo, this, fd);
    }
  }
  void Echo(int fd) {
    size_t echoed = 0;
    char buffer[16384];
    while (Wait(fd)) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      if (::send(fd, buffer, static_cast<size_t>(n), MSG_NOSIGNAL) != n) break;
      echoed += static_cast<size_t>(n);
      if (reset_after_ && echoed >= reset_after_) {
        const linger hard{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        break;
      }
    }
    ::close(fd);
  }

  void Send(int fd) {
    const std::vector<char> block(16384, 'f');
    while (Wait(fd, POLLOUT) && ::send(fd, block.data(), block.size(), MSG_NOSIGNAL | MSG_DONTWAIT) != -1) {
    }
    ::close(fd);
  }

  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> reset_after_{0};
  std::atomic<bool> flood_{false};
  std::atomic<int> connections_{0};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<std::thread> workers_;
};
