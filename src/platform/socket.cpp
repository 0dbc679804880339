/*
 * Wraps BSD sockets for IPv4 and IPX behind Winsock-style results: a failing call turns errno into
 * a Winsock number through WinsockErrorFromErrno, and 0 means success. SocketAddress keeps the
 * system's address bytes and their length in a fixed buffer. Socket passes that buffer straight to
 * bind, connect and sendto, and lets accept, recvfrom and getsockname fill it. Socket owns one
 * descriptor, closes it on destruction or reassignment, and hands it over on move. Sends, receives
 * and Accept are restarted when a signal interrupts them, so callers do not see EINTR from those.
 */
#include "platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/winsock_errors.h"

namespace platform {
namespace {

constexpr int kIpxProtocol = 1000;  // NSPROTO_IPX

// The IPX socket address as the kernel's IPX family lays it out.
struct IpxSockaddr {
  sa_family_t family;
  uint16_t port;  // network byte order
  uint8_t network[SocketAddress::kIpxNetworkSize];
  uint8_t node[SocketAddress::kIpxNodeSize];
  uint8_t type;
  uint8_t zero;
};

// Reads errno at once, so it must be called before anything else can overwrite errno.
uint32_t LastError() { return WinsockErrorFromErrno(errno); }

uint32_t ResultOf(int call) { return call == 0 ? 0 : LastError(); }

// A negative count becomes bytes 0 with the error. A count of 0 stays a plain result, which on a
// stream is the peer's close.
SocketResult IoResultOf(ssize_t count) {
  if (count < 0) return {0, LastError()};
  return {static_cast<size_t>(count), 0};
}

// Boolean socket options take an int: 1 turns the option on and 0 turns it off.
uint32_t SetFlag(int fd, int level, int name, bool on) {
  const int value = on ? 1 : 0;
  return ResultOf(::setsockopt(fd, level, name, &value, sizeof value));
}

}  // namespace

SocketAddress SocketAddress::Ipv4(uint32_t address, uint16_t port) {
  static_assert(sizeof(sockaddr_in) <= sizeof storage_);
  SocketAddress result;
  sockaddr_in in{};
  in.sin_family = AF_INET;
  in.sin_port = htons(port);
  in.sin_addr.s_addr = htonl(address);
  std::memcpy(result.storage_.data(), &in, sizeof in);
  result.size_ = sizeof in;
  return result;
}

// inet_pton yields network order, so ntohl brings it to the host order that Ipv4 expects; Ipv4
// then converts it back.
std::optional<SocketAddress> SocketAddress::ParseIpv4(const std::string& dotted, uint16_t port) {
  in_addr address{};
  if (::inet_pton(AF_INET, dotted.c_str(), &address) != 1) return std::nullopt;
  return Ipv4(ntohl(address.s_addr), port);
}

// The network and node bytes are copied as given; only the socket number is byte-swapped. The type
// and zero fields stay 0 from value-initialisation.
SocketAddress SocketAddress::Ipx(const std::array<uint8_t, kIpxNetworkSize>& network,
                                 const std::array<uint8_t, kIpxNodeSize>& node, uint16_t socket) {
  static_assert(sizeof(IpxSockaddr) <= sizeof storage_);
  SocketAddress result;
  IpxSockaddr ipx{};
  ipx.family = AF_IPX;
  ipx.port = htons(socket);
  std::memcpy(ipx.network, network.data(), network.size());
  std::memcpy(ipx.node, node.data(), node.size());
  std::memcpy(result.storage_.data(), &ipx, sizeof ipx);
  result.size_ = sizeof ipx;
  return result;
}

bool SocketAddress::is_ipv4() const {
  // Both layouts are 16 bytes, so the size alone cannot tell IPv4 from IPX and the family field
  // decides. A default address has size 0 and is neither.
  return size_ == sizeof(sockaddr_in) && reinterpret_cast<const sockaddr*>(storage_.data())->sa_family == AF_INET;
}

bool SocketAddress::is_ipx() const {
  return size_ == sizeof(IpxSockaddr) && reinterpret_cast<const sockaddr*>(storage_.data())->sa_family == AF_IPX;
}

uint32_t SocketAddress::ipv4() const {
  if (!is_ipv4()) return 0;
  return ntohl(reinterpret_cast<const sockaddr_in*>(storage_.data())->sin_addr.s_addr);
}

// Any other family, including an empty address, gives 0.
uint16_t SocketAddress::port() const {
  if (is_ipv4()) return ntohs(reinterpret_cast<const sockaddr_in*>(storage_.data())->sin_port);
  if (is_ipx()) return ntohs(reinterpret_cast<const IpxSockaddr*>(storage_.data())->port);
  return 0;
}

// All zero bytes unless the address is IPX.
std::array<uint8_t, SocketAddress::kIpxNetworkSize> SocketAddress::ipx_network() const {
  std::array<uint8_t, kIpxNetworkSize> network{};
  if (is_ipx()) std::memcpy(network.data(), reinterpret_cast<const IpxSockaddr*>(storage_.data())->network, network.size());
  return network;
}

std::array<uint8_t, SocketAddress::kIpxNodeSize> SocketAddress::ipx_node() const {
  std::array<uint8_t, kIpxNodeSize> node{};
  if (is_ipx()) std::memcpy(node.data(), reinterpret_cast<const IpxSockaddr*>(storage_.data())->node, node.size());
  return node;
}

std::string SocketAddress::AddressText() const {
  if (!is_ipv4()) return {};
  // INET_ADDRSTRLEN holds the longest dotted form plus its terminator.
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(storage_.data())->sin_addr, text, sizeof text);
  return text;
}

std::string SocketAddress::Text() const {
  if (!is_ipv4()) return {};
  return AddressText() + ":" + std::to_string(port());
}

bool SocketResult::would_block() const { return error == kWsaEWouldBlock; }

// The moved-from socket is left holding -1, so its destructor closes nothing.
Socket::Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

Socket& Socket::operator=(Socket&& other) noexcept {
  // Without this check, self-assignment would close the descriptor it is about to keep.
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

uint32_t Socket::Open(SocketType type) {
  // Any descriptor held before is closed first, so a failed Open leaves the object not open.
  Close();
  switch (type) {
    case SocketType::kUdp: fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP); break;
    case SocketType::kTcp: fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP); break;
    case SocketType::kIpxDatagram: fd_ = ::socket(AF_IPX, SOCK_DGRAM | SOCK_CLOEXEC, kIpxProtocol); break;
  }
  return fd_ >= 0 ? 0 : LastError();
}

uint32_t Socket::SetNonBlocking(bool on) {
  // Reads the current status flags so that only O_NONBLOCK changes.
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags < 0) return LastError();
  return ResultOf(::fcntl(fd_, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK));
}

uint32_t Socket::SetBroadcast(bool on) { return SetFlag(fd_, SOL_SOCKET, SO_BROADCAST, on); }
uint32_t Socket::SetReuseAddress(bool on) { return SetFlag(fd_, SOL_SOCKET, SO_REUSEADDR, on); }
uint32_t Socket::SetNoDelay(bool on) { return SetFlag(fd_, IPPROTO_TCP, TCP_NODELAY, on); }

uint32_t Socket::SetMulticastTtl(uint8_t ttl) {
  // The option is passed as a single byte.
  const unsigned char value = ttl;
  return ResultOf(::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_TTL, &value, sizeof value));
}

uint32_t Socket::SetReceiveBuffer(int bytes) {
  // When the forced option is refused, the plain one is tried, and only the plain one's error is
  // reported.
  if (::setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) == 0) return 0;
  return ResultOf(::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes));
}

uint32_t Socket::Bind(const SocketAddress& local) {
  return ResultOf(::bind(fd_, reinterpret_cast<const sockaddr*>(local.storage_.data()), local.size_));
}

uint32_t Socket::Listen(int backlog) { return ResultOf(::listen(fd_, backlog)); }

Socket Socket::Accept(uint32_t* error, SocketAddress* peer) {
  SocketAddress from;
  // The size goes in as the buffer capacity and comes back as the peer address length, which
  // becomes size_ below.
  socklen_t size = sizeof from.storage_;
  int fd;
  do {
    fd = ::accept4(fd_, reinterpret_cast<sockaddr*>(from.storage_.data()), &size, SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (error) *error = fd >= 0 ? 0 : LastError();
  from.size_ = size;
  if (peer && fd >= 0) *peer = from;
  // On failure fd is -1, so the returned Socket is not open.
  return Socket(fd);
}

uint32_t Socket::Connect(const SocketAddress& remote) {
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(remote.storage_.data()), remote.size_) == 0) return 0;
  // A connect that goes on in the background is Winsock's WSAEWOULDBLOCK.
  if (errno == EINPROGRESS) return kWsaEWouldBlock;
  return LastError();
}

uint32_t Socket::PendingError() {
  int error = 0;
  socklen_t size = sizeof error;
  // SO_ERROR yields the socket's pending errno value, and reading it also clears it.
  if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return LastError();
  return error == 0 ? 0 : WinsockErrorFromErrno(error);
}

SocketResult Socket::Send(const void* data, size_t size) {
  ssize_t sent;
  do {
    sent = ::send(fd_, data, size, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return IoResultOf(sent);
}

SocketResult Socket::TrySend(const void* data, size_t size) {
  ssize_t sent;
  do {
    sent = ::send(fd_, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (sent < 0 && errno == EINTR);
  return IoResultOf(sent);
}

bool Socket::WaitWritable(std::chrono::milliseconds limit) {
  pollfd p{fd_, POLLOUT, 0};
  // Returns false on time-out. poll counts 1 whenever the descriptor reports an event, and errors
  // and hang-ups are reported even though only POLLOUT is asked for.
  return ::poll(&p, 1, static_cast<int>(limit.count())) == 1;
}

SocketResult Socket::SendTo(const void* data, size_t size, const SocketAddress& to) {
  ssize_t sent;
  do {
    sent = ::sendto(fd_, data, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(to.storage_.data()), to.size_);
  } while (sent < 0 && errno == EINTR);
  return IoResultOf(sent);
}

SocketResult Socket::Receive(void* buffer, size_t size) {
  ssize_t received;
  do {
    received = ::recv(fd_, buffer, size, 0);
  } while (received < 0 && errno == EINTR);
  return IoResultOf(received);
}

SocketResult Socket::ReceiveFrom(void* buffer, size_t size, SocketAddress* from) {
  SocketAddress sender;
  socklen_t sender_size = sizeof sender.storage_;
  ssize_t received;
  do {
    // MSG_TRUNC makes recvfrom return the datagram's full length rather than the part that fit:
    // 1500 for a 1500-byte datagram read into 512 bytes.
    received = ::recvfrom(fd_, buffer, size, MSG_TRUNC, reinterpret_cast<sockaddr*>(sender.storage_.data()),
                          &sender_size);
  } while (received < 0 && errno == EINTR);
  // The sender is copied out only on success; on error *from is left unchanged.
  if (received >= 0 && from) {
    sender.size_ = sender_size;
    *from = sender;
  }
  return IoResultOf(received);
}

SocketAddress Socket::LocalAddress() const {
  SocketAddress local;
  socklen_t size = sizeof local.storage_;
  // On failure size_ stays 0, so the result is an empty address.
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(local.storage_.data()), &size) == 0) local.size_ = size;
  return local;
}

void Socket::Shutdown() {
  // Shutdown leaves the descriptor open, so Close must still release it.
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

void Socket::Close() {
  if (fd_ >= 0) ::close(fd_);
  // Resetting to -1 makes a repeated Close and the destructor do nothing.
  fd_ = -1;
}

void Socket::Abort() {
  if (fd_ < 0) return;
  // Linger on with a time of zero makes close discard unsent data and send a reset.
  const linger hard{1, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  Close();
}

}  // namespace platform
