#pragma once
// A socket and its address, the only way product code outside platform/ talks
// to the network. Errors are Winsock numbers (platform/winsock_errors.h), 0
// for success, so that callers show and compare the codes users know.
//
//   platform::Socket socket;
//   if (uint32_t error = socket.Open(platform::SocketType::kTcp)) ...
//   socket.SetNonBlocking(true);
//   socket.Connect(*platform::SocketAddress::ParseIpv4("127.0.0.1", 9100));
//   // kWsaEWouldBlock: the connect goes on; wait for the descriptor to be
//   // writable (platform::EventLoop), then ask PendingError().
//   auto sent = socket.Send(data, size);  // sent.bytes, sent.error

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// An IPv4 or IPX socket address. Numbers are given and returned in host byte order.
class SocketAddress {
 public:
  static constexpr size_t kIpxNetworkSize = 4;
  static constexpr size_t kIpxNodeSize = 6;

  SocketAddress() = default;  // no address (is_ipv4() and is_ipx() false)
  static SocketAddress Ipv4(uint32_t address, uint16_t port);
  // nullopt when `dotted` is not a dotted IPv4 address such as 192.0.2.7.
  static std::optional<SocketAddress> ParseIpv4(const std::string& dotted, uint16_t port);
  static SocketAddress Ipx(const std::array<uint8_t, kIpxNetworkSize>& network,
                           const std::array<uint8_t, kIpxNodeSize>& node, uint16_t socket);

  bool is_ipv4() const;
  bool is_ipx() const;
  uint32_t ipv4() const;  // 0 unless IPv4
  uint16_t port() const;  // the port (IPv4) or socket number (IPX)
  std::array<uint8_t, kIpxNetworkSize> ipx_network() const;
  std::array<uint8_t, kIpxNodeSize> ipx_node() const;
  // "192.0.2.7:9100" for IPv4; empty for anything else.
  std::string Text() const;
  // The dotted address alone ("192.0.2.7"); empty unless IPv4.
  std::string AddressText() const;

 private:
  friend class Socket;
  alignas(8) std::array<uint8_t, 32> storage_{};  // the system's socket address
  uint32_t size_ = 0;
};

enum class SocketType : uint8_t {
  kUdp,           // IPv4 datagrams
  kTcp,           // IPv4 stream
  kIpxDatagram,   // IPX datagrams (most kernels have none: Open fails)
};

// What a send or receive did: `bytes` moved, or `error` (a Winsock number).
// A stream receive with bytes 0 and error 0 is the peer's orderly close.
struct SocketResult {
  size_t bytes = 0;
  uint32_t error = 0;
  bool ok() const { return error == 0; }
  // True when the call would have had to wait (non-blocking socket).
  bool would_block() const;
};

class Socket {
 public:
  Socket() = default;
  ~Socket() { Close(); }
  Socket(Socket&& other) noexcept;
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  // Opens a new socket (closing one this object held); blocking until
  // SetNonBlocking. Returns 0 or the Winsock error (kWsaEMfile when the
  // process is out of descriptors).
  uint32_t Open(SocketType type);
  bool is_open() const { return fd_ >= 0; }
  // The descriptor, for platform::EventLoop and platform::AsyncSelect only.
  int descriptor() const { return fd_; }

  uint32_t SetNonBlocking(bool on);
  uint32_t SetBroadcast(bool on);
  uint32_t SetReuseAddress(bool on);
  // TCP: small writes go out at once instead of waiting to be joined.
  uint32_t SetNoDelay(bool on);
  // UDP: the time-to-live of multicast datagrams sent.
  uint32_t SetMulticastTtl(uint8_t ttl);
  // The receive buffer for bursts of datagrams; as root beyond the system's
  // limit (net.core.rmem_max), else capped by it.
  uint32_t SetReceiveBuffer(int bytes);

  uint32_t Bind(const SocketAddress& local);
  uint32_t Listen(int backlog);
  // A connection from the listen queue; not open (and *error set) when none.
  Socket Accept(uint32_t* error = nullptr, SocketAddress* peer = nullptr);
  // On a non-blocking socket a connect that goes on returns kWsaEWouldBlock,
  // as Winsock does; PendingError() then tells how it ended once the socket
  // is writable.
  uint32_t Connect(const SocketAddress& remote);
  uint32_t PendingError();

  // Sends never raise SIGPIPE: a broken connection is an error result.
  SocketResult Send(const void* data, size_t size);
  // Sends what fits now without waiting, also on a blocking socket.
  SocketResult TrySend(const void* data, size_t size);
  SocketResult SendTo(const void* data, size_t size, const SocketAddress& to);
  // Waits at most `limit` until a send would not wait, or a non-blocking
  // connect has ended (also when it failed); false when the time ran out.
  bool WaitWritable(std::chrono::milliseconds limit);
  SocketResult Receive(void* buffer, size_t size);
  // One datagram. `bytes` is its full size, which exceeds `size` when the
  // datagram did not fit (the rest is lost).
  SocketResult ReceiveFrom(void* buffer, size_t size, SocketAddress* from);

  SocketAddress LocalAddress() const;
  // Ends both directions; a receive waiting in another thread returns.
  void Shutdown();
  void Close();
  // Closes a TCP connection with a reset instead of an orderly close.
  void Abort();

 private:
  explicit Socket(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace platform
