/*
 * Exercises the platform socket wrapper over real loopback sockets: IPv4 and IPX address parsing
 * and formatting, a TCP connect, send, receive and close cycle, connect failures reported as
 * Winsock numbers rather than errno, and UDP datagrams whose reported size survives truncation.
 * Each test binds to port 0 and reads the result back through LocalAddress, so the kernel picks a
 * free port and the tests never need a fixed one.
 */
#include "platform/socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/winsock_errors.h"

namespace platform {
namespace {

constexpr uint32_t kLoopback = 0x7F000001;

TEST(SocketAddress, ParsesAndFormatsIpv4) {
  auto address = SocketAddress::ParseIpv4("192.0.2.7", 9100);
  ASSERT_TRUE(address);
  EXPECT_TRUE(address->is_ipv4());
  // Octets pack most significant first: 192, 0, 2, 7 become 0xC0, 0x00, 0x02, 0x07.
  EXPECT_EQ(address->ipv4(), 0xC0000207u);
  EXPECT_EQ(address->Text(), "192.0.2.7:9100");
  // Too few parts, an octet above 255, a host name and a trailing space are each rejected: the
  // parse neither trims nor resolves names.
  for (const char* bad : {"", "192.0.2", "192.0.2.256", "host", "192.0.2.7 "})
    EXPECT_FALSE(SocketAddress::ParseIpv4(bad, 1)) << bad;
  // A default address formats as empty text rather than as a zero address.
  EXPECT_EQ(SocketAddress().Text(), "");
  // An IPX address is built from a four-byte network, a six-byte node and a port, and port()
  // serves it just as for IPv4.
  const auto ipx = SocketAddress::Ipx({1, 2, 3, 4}, {5, 6, 7, 8, 9, 10}, 0x900F);
  EXPECT_TRUE(ipx.is_ipx());
  EXPECT_EQ(ipx.port(), 0x900F);
  EXPECT_EQ(ipx.ipx_node()[5], 10);
}

TEST(Socket, TcpConnectSendReceiveAndOrderlyClose) {
  Socket listener;
  ASSERT_EQ(listener.Open(SocketType::kTcp), 0u);
  ASSERT_EQ(listener.Bind(SocketAddress::Ipv4(kLoopback, 0)), 0u);
  ASSERT_EQ(listener.Listen(1), 0u);
  const SocketAddress bound = listener.LocalAddress();
  // A nonzero port shows that binding port 0 let the kernel choose one and that LocalAddress reads
  // it back.
  ASSERT_NE(bound.port(), 0);

  Socket client;
  ASSERT_EQ(client.Open(SocketType::kTcp), 0u);
  ASSERT_EQ(client.Connect(bound), 0u);
  // A backlog of 1 is enough for the single client; Accept hands the connection back as a new
  // Socket.
  Socket server = listener.Accept();
  ASSERT_TRUE(server.is_open());

  EXPECT_EQ(client.Send("ping", 4).bytes, 4u);
  char buffer[8] = {};
  EXPECT_EQ(server.Receive(buffer, sizeof buffer).bytes, 4u);
  EXPECT_EQ(std::string(buffer, 4), "ping");

  ASSERT_EQ(server.SetNonBlocking(true), 0u);
  // With no data waiting, a non-blocking receive reports would_block instead of an error.
  EXPECT_TRUE(server.Receive(buffer, sizeof buffer).would_block());
  client.Close();
  // After the client closes, the receive succeeds with zero bytes, so an orderly end reads as ok
  // and not as an error.
  const SocketResult closed = server.Receive(buffer, sizeof buffer);
  EXPECT_TRUE(closed.ok());
  EXPECT_EQ(closed.bytes, 0u);
  // A send on a connection the peer has gone from never raises SIGPIPE.
  SocketResult sent;
  // The first sends after the peer has gone can still succeed, so up to 100 are tried until one
  // fails; a default SocketResult must read as ok for the loop to start at all.
  for (int i = 0; i < 100 && sent.ok(); ++i) sent = server.Send("x", 1);
  // The failure maps to kWsaEConnReset, the same number EPIPE gets in the errno table.
  EXPECT_EQ(sent.error, kWsaEConnReset);
}

TEST(Socket, ConnectErrorsAreWinsockNumbers) {
  Socket probe;
  ASSERT_EQ(probe.Open(SocketType::kTcp), 0u);
  ASSERT_EQ(probe.Bind(SocketAddress::Ipv4(kLoopback, 0)), 0u);
  // Binding and then closing leaves a loopback port that nothing listens on.
  const SocketAddress unused = probe.LocalAddress();
  probe.Close();

  Socket blocking;
  ASSERT_EQ(blocking.Open(SocketType::kTcp), 0u);
  // A blocking Connect returns the Winsock number itself, not errno.
  EXPECT_EQ(blocking.Connect(unused), kWsaEConnRefused);

  // A non-blocking connect reports its end through PendingError.
  Socket pending;
  ASSERT_EQ(pending.Open(SocketType::kTcp), 0u);
  ASSERT_EQ(pending.SetNonBlocking(true), 0u);
  uint32_t result = pending.Connect(unused);
  // Polls every 5 ms for up to 200 rounds, about one second; PendingError returns 0 while the
  // connect is still under way.
  for (int i = 0; i < 200 && result == kWsaEWouldBlock; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (uint32_t error = pending.PendingError()) result = error;
  }
  EXPECT_EQ(result, kWsaEConnRefused);
}

TEST(Socket, UdpDatagramsKeepTheirSenderAndFullSize) {
  Socket a, b;
  ASSERT_EQ(a.Open(SocketType::kUdp), 0u);
  ASSERT_EQ(b.Open(SocketType::kUdp), 0u);
  ASSERT_EQ(a.Bind(SocketAddress::Ipv4(kLoopback, 0)), 0u);
  ASSERT_EQ(b.Bind(SocketAddress::Ipv4(kLoopback, 0)), 0u);
  ASSERT_EQ(a.SendTo("hello world", 11, b.LocalAddress()).bytes, 11u);
  char small[5] = {};
  SocketAddress from;
  const SocketResult got = b.ReceiveFrom(small, sizeof small, &from);
  EXPECT_EQ(got.bytes, 11u);  // truncated: the caller sees how large it was
  EXPECT_EQ(std::memcmp(small, "hello", 5), 0);
  // from holds the sender's address, compared as text.
  EXPECT_EQ(from.Text(), a.LocalAddress().Text());
}

TEST(Socket, IpxOpenFailsWithoutKernelSupportOrWorks) {
  Socket ipx;
  const uint32_t error = ipx.Open(SocketType::kIpxDatagram);
  // Without kernel IPX support Open fails with one of two Winsock numbers; either of those or
  // success passes.
  EXPECT_TRUE(error == 0 || error == kWsaEAfNoSupport || error == kWsaEProtoNoSupport) << error;
}

}  // namespace
}  // namespace platform
