#pragma once
// A device server's serial port on loopback for session tests: a listening
// socket and the one connection accepted from it, read and written directly.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/loopback_socket.h"

namespace ports::testing {

class TcpPeer {
 public:
  TcpPeer() { Listen(0); }
  ~TcpPeer() {
    Drop();
    if (listener_ >= 0) ::close(listener_);
  }
  TcpPeer(const TcpPeer&) = delete;
  TcpPeer& operator=(const TcpPeer&) = delete;

  std::string port_text() const { return std::to_string(port_); }
  // Stops listening (connects are refused) or listens again on the same port.
  void StopListening() {
    ::close(listener_);
    listener_ = -1;
  }
  void Listen(uint16_t port) {
    listener_ = test_support::ListenOnLoopback(port, 4, &port_);
  }
  void ListenAgain() { Listen(port_); }

  bool Accept() {
    Drop();
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 5000) != 1) return false;
    connection_ = ::accept(listener_, nullptr, nullptr);
    return connection_ >= 0;
  }
  void Send(const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::send(connection_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
  // Reads exactly `count` bytes unless the connection ends or 5 s pass.
  std::vector<uint8_t> Receive(size_t count) {
    std::vector<uint8_t> bytes;
    while (bytes.size() < count) {
      pollfd p{connection_, POLLIN, 0};
      if (::poll(&p, 1, 5000) != 1) break;
      uint8_t buffer[4096];
      const ssize_t n = ::recv(connection_, buffer, std::min(sizeof buffer, count - bytes.size()), 0);
      if (n <= 0) break;
      bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
  }
  // True when the peer closed the connection (within 5 s).
  bool SeesEnd() {
    pollfd p{connection_, POLLIN, 0};
    uint8_t byte;
    return ::poll(&p, 1, 5000) == 1 && ::recv(connection_, &byte, 1, 0) == 0;
  }
  // Ends the connection with a reset instead of an orderly close.
  void Reset() {
    const linger hard{1, 0};
    ::setsockopt(connection_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    Drop();
  }
  void Drop() {
    if (connection_ >= 0) ::close(connection_);
    connection_ = -1;
  }

 private:
  int listener_ = -1;
  int connection_ = -1;
  uint16_t port_ = 0;
};

}  // namespace ports::testing
