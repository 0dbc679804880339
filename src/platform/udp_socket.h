#pragma once
// An IPv4 UDP socket for the discovery exchanges: bound to any local address
// and an ephemeral port, broadcasts allowed, non-blocking, with a receive
// buffer large enough for a burst of a few hundred replies. Addresses are in
// host byte order.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

class UdpSocket {
 public:
  // Which step of Open failed.
  enum class Failure { None, Create, Bind, Broadcast };

  UdpSocket() = default;
  ~UdpSocket();
  UdpSocket(UdpSocket&& other) noexcept;
  UdpSocket& operator=(UdpSocket&& other) noexcept;

  // `receive_buffer` bytes are asked for (as root beyond the system limit).
  static UdpSocket Open(int receive_buffer);
  bool ok() const { return fd_ >= 0; }
  Failure failure() const { return failure_; }
  int error() const { return error_; }  // errno of the failed step
  int fd() const { return fd_; }

  bool SetMulticastTtl(uint8_t ttl);
  // One send; false with error() set when it failed.
  bool SendTo(uint32_t address, uint16_t port, std::span<const uint8_t> data);

  struct Datagram {
    size_t size;
    uint32_t sender;
  };
  // The next waiting datagram (cut to `buffer`'s size), or nullopt when none
  // waits or the receive failed.
  std::optional<Datagram> Receive(std::span<uint8_t> buffer);

 private:
  void Close();
  int fd_ = -1;
  Failure failure_ = Failure::None;
  int error_ = 0;
};

// The first IPv4 address of a host name, or nullopt.
std::optional<uint32_t> ResolveIpv4(const std::string& host);

}  // namespace platform
