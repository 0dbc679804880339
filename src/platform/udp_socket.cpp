/*
 * Wraps one non-blocking IPv4 datagram socket. Open creates, binds and configures it in steps, and
 * on a failed step records in failure_ and error_ which step failed and its errno, then closes the
 * descriptor so ok() turns false. Later send and receive failures only set error_ and leave the
 * socket open. Addresses cross the interface in host byte order and are converted at each system
 * call.
 */
#include "platform/udp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {

UdpSocket::~UdpSocket() { Close(); }

// The moved-from socket keeps its failure and errno but gives up its descriptor, so only one
// object ever closes it.
UdpSocket::UdpSocket(UdpSocket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), failure_(other.failure_), error_(other.error_) {}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    failure_ = other.failure_;
    error_ = other.error_;
  }
  return *this;
}

UdpSocket UdpSocket::Open(int receive_buffer) {
  UdpSocket s;
  // errno is read before Close runs its own system calls; the returned socket has fd_ -1 and the
  // failed step recorded.
  auto fail = [&](Failure f) {
    s.failure_ = f;
    s.error_ = errno;
    s.Close();
    return std::move(s);
  };
  s.fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s.fd_ < 0) return fail(Failure::Create);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  // The zeroed port in the address lets the system pick an ephemeral port.
  if (::bind(s.fd_, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) return fail(Failure::Bind);
  const int on = 1;
  if (::setsockopt(s.fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) return fail(Failure::Broadcast);
  // Beyond net.core.rmem_max only with CAP_NET_ADMIN; the plain request is
  // capped by the system and is the fallback.
  if (::setsockopt(s.fd_, SOL_SOCKET, SO_RCVBUFFORCE, &receive_buffer, sizeof receive_buffer) != 0)
    ::setsockopt(s.fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  return s;
}

bool UdpSocket::SetMulticastTtl(uint8_t ttl) {
  const unsigned char value = ttl;
  if (::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_TTL, &value, sizeof value) == 0) return true;
  error_ = errno;
  return false;
}

bool UdpSocket::SendTo(uint32_t address, uint16_t port, std::span<const uint8_t> data) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(address);
  if (::sendto(fd_, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
      static_cast<ssize_t>(data.size()))
    return true;
  error_ = errno;
  return false;
}

std::optional<UdpSocket::Datagram> UdpSocket::Receive(std::span<uint8_t> buffer) {
  sockaddr_in from{};
  socklen_t length = sizeof from;
  // MSG_TRUNC makes recvfrom return the datagram's full length even when it was longer than the
  // buffer, hence the min below; e.g. a 1500-byte datagram into a 512-byte buffer returns 1500 and
  // reports size 512.
  const ssize_t n = ::recvfrom(fd_, buffer.data(), buffer.size(), MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &length);
  if (n < 0) {
    // An empty queue is the normal end of a non-blocking drain and leaves error_ as it was.
    if (errno != EAGAIN && errno != EWOULDBLOCK) error_ = errno;  // noted only
    return std::nullopt;
  }
  return Datagram{std::min(static_cast<size_t>(n), buffer.size()), ntohl(from.sin_addr.s_addr)};
}

void UdpSocket::Close() {
  if (fd_ < 0) return;
  ::shutdown(fd_, SHUT_WR);
  ::close(fd_);
  fd_ = -1;
}

std::optional<uint32_t> ResolveIpv4(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  // Only the first result is used; the hints limit results to IPv4 datagram entries, so the cast
  // to sockaddr_in holds.
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return std::nullopt;
  const uint32_t address = ntohl(reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
  ::freeaddrinfo(found);
  return address;
}

}  // namespace platform
