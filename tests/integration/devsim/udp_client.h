/*
 * Provides the UDP client the discovery tests use, with builders for request datagrams and readers
 * for reply fields. Send fires one datagram to a unicast, broadcast or multicast address. Collect
 * then gathers every reply until the socket has been quiet for quietMs, dropping any shorter than
 * 60 bytes. Heard::Tail and ReplyAddress read fixed offsets of a kept reply, and DiscoverRequest
 * builds requests that list the tails to exclude.
 */
#pragma once
// A discovery client for the tests: sends requests and collects replies until
// the line has been quiet for a while.

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

struct Heard {
  std::string from;       // source address of the datagram
  std::vector<uint8_t> reply;
  // The 24-bit tail is bytes 57 to 59, high byte first; for example 0x01, 0x02, 0x03 gives
  // 0x010203. Collect keeps only replies of at least 60 bytes, so these indexes are always in
  // range.
  uint32_t Tail() const { return (uint32_t{reply[57]} << 16) | (uint32_t{reply[58]} << 8) | reply[59]; }
};

class UdpClient {
 public:
  UdpClient() {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    int on = 1;
    // SO_BROADCAST is needed before sendto may target a broadcast address such as x.y.z.255 or
    // 255.255.255.255.
    setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  }
  ~UdpClient() { close(fd_); }

  void SetMulticastTtl(int ttl) { setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl); }

  void Send(const std::string& address, uint16_t port, const std::vector<uint8_t>& datagram) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &to.sin_addr);
    sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }

  std::vector<Heard> Collect(int quietMs = 300) {
    std::vector<Heard> heard;
    pollfd p{fd_, POLLIN, 0};
    // The quiet timer restarts after each datagram, so Collect ends only after quietMs of silence;
    // a steady stream of replies keeps it reading.
    while (poll(&p, 1, quietMs) == 1) {
      Heard h;
      h.reply.resize(2048);
      sockaddr_in from{};
      socklen_t length = sizeof from;
      ssize_t n = recvfrom(fd_, h.reply.data(), h.reply.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
      // Replies longer than the 2048-byte buffer come back truncated.
      if (n < 60) continue;
      h.reply.resize(static_cast<std::size_t>(n));
      char text[INET_ADDRSTRLEN];
      inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
      h.from = text;
      heard.push_back(h);
    }
    return heard;
  }

 private:
  int fd_ = -1;
};

inline std::vector<uint8_t> DiscoverRequest(const std::vector<uint32_t>& excluded = {}) {
  // The exclusion count is 16 bits, low byte first; for example 300 tails gives 0x2C, 0x01. Each
  // tail then takes 3 bytes, high byte first, and bits above 24 are dropped.
  std::vector<uint8_t> r = {0x2E, 0x2C, 0x3A, 1, static_cast<uint8_t>(excluded.size()),
                            static_cast<uint8_t>(excluded.size() >> 8)};
  for (uint32_t tail : excluded) {
    r.push_back(static_cast<uint8_t>(tail >> 16));
    r.push_back(static_cast<uint8_t>(tail >> 8));
    r.push_back(static_cast<uint8_t>(tail));
  }
  return r;
}

// The IPv4 address field of a reply: offset 62 in layout A, 72 in layout B.
inline std::string ReplyAddress(const std::vector<uint8_t>& r) {
  std::size_t at = r[3] == 3 ? 72 : 62;
  return std::to_string(r[at]) + "." + std::to_string(r[at + 1]) + "." + std::to_string(r[at + 2]) + "." +
         std::to_string(r[at + 3]);
}
