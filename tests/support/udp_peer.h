#pragma once
// A UDP socket on an address and port of a test's choosing that plays an
// agent or a forger: takes datagrams (waiting at most 5 s) and answers the
// last sender or anyone.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace test_support {

class UdpPeer {
 public:
  UdpPeer(const char* address, uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &local.sin_addr);
    bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
    timeval wait{5, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  }
  ~UdpPeer() { ::close(fd_); }
  UdpPeer(const UdpPeer&) = delete;
  UdpPeer& operator=(const UdpPeer&) = delete;

  bool bound() const { return bound_; }
  // The next datagram (empty after the wait); its sender becomes the last one.
  std::vector<uint8_t> Take() {
    std::vector<uint8_t> buffer(2048);
    socklen_t size = sizeof sender_;
    const ssize_t n =
        ::recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&sender_), &size);
    buffer.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return buffer;
  }
  const sockaddr_in& sender() const { return sender_; }
  void SendTo(const std::vector<uint8_t>& datagram, const sockaddr_in& to) {
    ::sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }
  void Reply(const std::vector<uint8_t>& datagram) { SendTo(datagram, sender_); }

 private:
  int fd_ = -1;
  bool bound_ = false;
  sockaddr_in sender_{};
};

}  // namespace test_support
