/*
 * Checks the translation from POSIX errno and getaddrinfo codes to Winsock error numbers, first
 * against a table and then through a real refused loopback connect, so the mapping is also tried
 * on the errno the kernel actually sets.
 */
#include "platform/winsock_errors.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

TEST(WinsockErrors, MapsSocketErrnoValues) {
  struct Case {
    int error;
    uint32_t winsock;
  } cases[] = {
      {ECONNREFUSED, 10061}, {ECONNRESET, 10054}, {EWOULDBLOCK, 10035}, {ETIMEDOUT, 10060},
      {EADDRINUSE, 10048},   {EHOSTUNREACH, 10065}, {ENETUNREACH, 10051}, {EPIPE, 10054},
      {ENOTCONN, 10057},     {EAFNOSUPPORT, 10047}, {EACCES, 10013},      {ENOENT, 10022},  // no counterpart
  };
  // The errno goes into the failure message so a wrong row is named; the ENOENT row shows that a
  // value with no counterpart falls back to 10022.
  for (const auto& c : cases) EXPECT_EQ(WinsockErrorFromErrno(c.error), c.winsock) << c.error;
  // A name lookup failure maps by its own code and the second argument is not needed.
  EXPECT_EQ(WinsockErrorFromGai(EAI_NONAME, 0), 11001u);
  // With EAI_SYSTEM the second argument, an errno, decides the result instead.
  EXPECT_EQ(WinsockErrorFromGai(EAI_SYSTEM, ECONNREFUSED), 10061u);
}

TEST(WinsockErrors, RefusedLoopbackConnectionReadsAs10061) {
  // Bind a port, close it, and connect to it: nothing listens there.
  int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // getsockname fills in the port the kernel chose for port 0, so once probe is closed addr names
  // a port that no one listens on.
  socklen_t len = sizeof addr;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(probe);
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_NE(::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // errno is read straight after the failed connect, before close could overwrite it.
  EXPECT_EQ(WinsockErrorFromErrno(errno), kWsaEConnRefused);
  ::close(s);
}

}  // namespace
}  // namespace platform
