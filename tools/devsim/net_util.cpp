/*
 * Opens non-blocking, close-on-exec IPv4 sockets bound to a given address and port, all through
 * one helper that sets address reuse and free binding before bind and closes the descriptor on any
 * failure. TCP listeners add listen on top of that helper. The close helpers leave the variable at
 * -1 so a second call does nothing. It also tests for loopback addresses and compares namespace
 * identity to tell whether the process runs in a pinned netlab namespace.
 */
#include "net_util.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "device.h"

namespace devsim {
namespace {

constexpr int kListenBacklog = 8;

// Takes address and port in host order. On failure the error names the failing step and errno's
// text, and no descriptor stays open.
int OpenBound(int type, uint32_t address, uint16_t port, std::string& error) {
  int fd = socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return -1;
  }
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  setsockopt(fd, IPPROTO_IP, IP_FREEBIND, &on, sizeof on);
  sockaddr_in local = MakeSockaddr(address, port);
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    error = "bind " + FormatAddress(address) + ":" + std::to_string(port) + ": " + std::strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

sockaddr_in MakeSockaddr(uint32_t address, uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(address);
  return sa;
}

int OpenUdpSocket(uint32_t address, uint16_t port, std::string& error) {
  return OpenBound(SOCK_DGRAM, address, port, error);
}

int OpenTcpListener(uint32_t address, uint16_t port, std::string& error) {
  int fd = OpenBound(SOCK_STREAM, address, port, error);
  // listen runs only after a successful bind, and its failure closes the bound socket, so the
  // caller gets -1 and no descriptor.
  if (fd >= 0 && listen(fd, kListenBacklog) != 0) {
    error = std::string("listen: ") + std::strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

// fd becomes -1 in every case, so a later CloseFd or ResetConnection on the same variable does
// nothing.
void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

void ResetConnection(int& fd) {
  if (fd < 0) return;
  // Linger on with a zero timeout makes close drop unsent data and send a reset instead of an
  // orderly close.
  linger hard{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  CloseFd(fd);
}

// netlab makes its namespaces with "ip netns", which pins each one at
// /run/netns/<name>: this process is in a netlab when its own network
// namespace is one of those named "nll-..." (the LAN side) or "nlc-..." (the
// client side).
bool InPrivateNetworkNamespace() {
  struct stat ours {};
  // If the process's own namespace cannot be stat'ed, it is treated as not being in a netlab.
  if (stat("/proc/self/ns/net", &ours) != 0) return false;
  std::error_code error;
  // The error_code overload means a missing /run/netns gives an empty loop and false, not an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator("/run/netns", error)) {
    std::string name = entry.path().filename().string();
    if (name.rfind("nll-", 0) != 0 && name.rfind("nlc-", 0) != 0) continue;
    struct stat pinned {};
    // Equal device and inode mean the pinned file and /proc/self/ns/net are the same namespace.
    if (stat(entry.path().c_str(), &pinned) == 0 && pinned.st_dev == ours.st_dev && pinned.st_ino == ours.st_ino)
      return true;
  }
  return false;
}

bool IsLoopback(uint32_t address) { return (address >> 24) == 127; }

}  // namespace devsim
