// The simulator on loopback: discovery from each device's own address,
// exclusions, address assignment, the TCP serial ports and the faults. Each
// test uses a subnet of its own (127.78.N.0/24) so that tests run in parallel.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "devsim_process.h"
#include "udp_client.h"

namespace {

// The simulator's UDP discovery port; every device listens on it at its own address.
constexpr uint16_t kDiscoveryPort = 4201;

// Opens a blocking TCP connection to address:port and returns the descriptor, or -1 after closing
// the socket when connect fails (refused, or nothing listening).
int ConnectTcp(const std::string& address, uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  inet_pton(AF_INET, address.c_str(), &to.sin_addr);
  if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Reads until n bytes arrived, the peer closed, or 2 s passed.
std::string ReadSome(int fd, std::size_t n, int* error = nullptr) {
  std::string got;
  pollfd p{fd, POLLIN, 0};
  while (got.size() < n && poll(&p, 1, 2000) == 1) {
    char buffer[256];
    ssize_t r = read(fd, buffer, sizeof buffer);
    if (r <= 0) {
      if (error) *error = r < 0 ? errno : 0;
      break;
    }
    got.append(buffer, static_cast<std::size_t>(r));
  }
  return got;
}

// Reduces replies to their distinct source addresses, so a device that answered twice still counts
// once.
std::set<std::string> Sources(const std::vector<Heard>& heard) {
  std::set<std::string> from;
  for (const Heard& h : heard) from.insert(h.from);
  return from;
}

TEST(DevsimLoopback, DevicesAnswerFromTheirOwnAddressAndHonourExclusions) {
  DevsimProcess sim({"--devices", "5", "--first-address", "127.78.1.1"});
  ASSERT_TRUE(sim.Ready());
  UdpClient client;
  client.Send("127.78.1.255", kDiscoveryPort, DiscoverRequest());
  auto heard = client.Collect();
  ASSERT_EQ(heard.size(), 5u);
  for (const Heard& h : heard) EXPECT_EQ(h.from, ReplyAddress(h.reply));

  // A request sent to a single device's address is answered only by that device.
  client.Send("127.78.1.3", kDiscoveryPort, DiscoverRequest());
  EXPECT_EQ(Sources(client.Collect()), std::set<std::string>{"127.78.1.3"});

  // Devices whose tails are listed stay silent, wherever the request came to.
  client.Send("127.78.1.255", kDiscoveryPort, DiscoverRequest({heard[0].Tail(), heard[1].Tail()}));
  auto rest = client.Collect();
  EXPECT_EQ(rest.size(), 3u);
  for (const Heard& h : rest) EXPECT_TRUE(h.from != heard[0].from && h.from != heard[1].from);
  // Sent straight to heard[0], listing heard[0]'s own tail, so a direct request must also be
  // ignored. The shorter 200 ms quiet window is enough to show silence.
  client.Send(heard[0].from, kDiscoveryPort, DiscoverRequest({heard[0].Tail()}));
  EXPECT_TRUE(client.Collect(200).empty());
}

TEST(DevsimLoopback, AssignmentRequestMovesTheDevice) {
  DevsimProcess sim({"--devices", "2", "--first-address", "127.78.2.1"});
  ASSERT_TRUE(sim.Ready());
  UdpClient client;
  client.Send("127.78.2.1", kDiscoveryPort, DiscoverRequest());
  auto heard = client.Collect();
  ASSERT_EQ(heard.size(), 1u);
  uint32_t tail = heard[0].Tail();
  // An assignment datagram: the same three leading bytes as DiscoverRequest, a different fourth
  // byte, the target's 3-byte tail (high byte first), then the new address 127.78.2.77.
  std::vector<uint8_t> assign = {0x2E, 0x2C, 0x3A, 2, static_cast<uint8_t>(tail >> 16), static_cast<uint8_t>(tail >> 8),
                                 static_cast<uint8_t>(tail), 127, 78, 2, 77};
  client.Send("127.78.2.255", kDiscoveryPort, assign);
  // Drains any reply to the assignment so that it is not mistaken for an answer to the next
  // request.
  client.Collect(200);
  client.Send("127.78.2.77", kDiscoveryPort, DiscoverRequest());
  auto moved = client.Collect();
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].from, "127.78.2.77");
  EXPECT_EQ(ReplyAddress(moved[0].reply), "127.78.2.77");
  client.Send("127.78.2.1", kDiscoveryPort, DiscoverRequest());
  EXPECT_TRUE(client.Collect(200).empty());
  // Addresses outside loopback are refused without a netlab.
  EXPECT_EQ(sim.Command("address dev2 10.1.2.3").rfind("error", 0), 0u);
}

TEST(DevsimLoopback, DiscoveryFaults) {
  // "drop 100" from the command line drops every reply from the start, before any control command.
  DevsimProcess sim({"--devices", "3", "--first-address", "127.78.3.1", "--fault", "drop 100"});
  ASSERT_TRUE(sim.Ready());
  UdpClient client;
  client.Send("127.78.3.255", kDiscoveryPort, DiscoverRequest());
  EXPECT_TRUE(client.Collect(200).empty()) << "every reply dropped";

  EXPECT_EQ(sim.Command("drop 0"), "ok\n");
  EXPECT_EQ(sim.Command("power dev2 off"), "ok\n");
  EXPECT_EQ(sim.Command("layout dev1 4"), "ok\n");
  EXPECT_EQ(sim.Command("status dev3 Paper Jam here"), "ok\n");
  client.Send("127.78.3.255", kDiscoveryPort, DiscoverRequest());
  auto heard = client.Collect();
  ASSERT_EQ(Sources(heard), (std::set<std::string>{"127.78.3.1", "127.78.3.3"}));
  for (const Heard& h : heard) {
    if (h.from == "127.78.3.1") {
      EXPECT_EQ(h.reply[3], 4) << "the bad layout byte";
    } else {
      // The status text's offset depends on the layout byte, as in ReplyAddress: r[3] == 3 selects
      // the later offsets.
      std::size_t at = h.reply[3] == 3 ? 276 : 266;
      EXPECT_STREQ(reinterpret_cast<const char*>(&h.reply[at]), "Paper Jam here");
    }
  }

  EXPECT_EQ(sim.Command("power dev2 on"), "ok\n");
  EXPECT_EQ(sim.Command("delay 400"), "ok\n");
  client.Send("127.78.3.2", kDiscoveryPort, DiscoverRequest());
  // With a 400 ms delay, the 150 ms quiet window ends before the reply comes; the following
  // Collect(1000) is still waiting when it arrives.
  EXPECT_TRUE(client.Collect(150).empty()) << "the reply is delayed";
  EXPECT_EQ(client.Collect(1000).size(), 1u);
  EXPECT_EQ(sim.Command("bogus").rfind("error", 0), 0u);
}

TEST(DevsimLoopback, RawPortEchoesCountsAndFailsOnDemand) {
  DevsimProcess sim({"--devices", "1", "--first-address", "127.78.4.1"});
  ASSERT_TRUE(sim.Ready());
  int fd = ConnectTcp("127.78.4.1", 9100);
  ASSERT_GE(fd, 0);
  // Port 9100 echoes what it receives, so the 5 bytes written come back, and the port report
  // counts them as rx 5 and tx 5.
  ASSERT_EQ(write(fd, "hello", 5), 5);
  EXPECT_EQ(ReadSome(fd, 5), "hello");
  EXPECT_NE(sim.Command("ports dev1").find("dev1 port 0 raw 9100 rfc2217 9200 connected-raw rx 5 tx 5"),
            std::string::npos);
  close(fd);

  // After 4 received bytes the device resets the connection: only "abcd" is echoed, and the next
  // read fails with ECONNRESET.
  EXPECT_EQ(sim.Command("reset-after dev1 4"), "ok\n");
  fd = ConnectTcp("127.78.4.1", 9100);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "abcdefgh", 8), 8);
  int error = 0;
  std::string got = ReadSome(fd, 100, &error);
  EXPECT_EQ(got, "abcd");
  EXPECT_EQ(error, ECONNRESET);
  close(fd);

  EXPECT_EQ(sim.Command("refuse dev1 on"), "ok\n");
  EXPECT_LT(ConnectTcp("127.78.4.1", 9100), 0);
  EXPECT_EQ(sim.Command("refuse dev1 off"), "ok\n");
  fd = ConnectTcp("127.78.4.1", 9200);
  EXPECT_GE(fd, 0);
  close(fd);

  EXPECT_EQ(sim.Command("power dev1 off"), "ok\n");
  EXPECT_LT(ConnectTcp("127.78.4.1", 9100), 0);
}

TEST(DevsimLoopback, Rfc2217PortEscapesDataAndHoldsItWhileSuspended) {
  DevsimProcess sim({"--devices", "1", "--first-address", "127.78.10.1"});
  ASSERT_TRUE(sim.Ready());
  int fd = ConnectTcp("127.78.10.1", 9200);
  ASSERT_GE(fd, 0);
  const char suspend[] = "\xFF\xFA\x2C\x08\xFF\xF0";
  const char resume[] = "\xFF\xFA\x2C\x09\xFF\xF0";
  ASSERT_EQ(write(fd, suspend, 6), 6);
  // Four bytes on the wire hold three data bytes, since 0xFF is sent doubled; hence the later "rx
  // 3 tx 3".
  ASSERT_EQ(write(fd, "a\xFF\xFF" "b", 4), 4);
  pollfd p{fd, POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 200), 0) << "nothing while the client has suspended the flow";
  ASSERT_EQ(write(fd, resume, 6), 6);
  EXPECT_EQ(ReadSome(fd, 4), "a\xFF\xFF" "b") << "the held echo, with its 0xFF doubled again";
  EXPECT_NE(sim.Command("ports dev1").find("connected-rfc2217 rx 3 tx 3"), std::string::npos);
  close(fd);
}

TEST(DevsimLoopback, PseudoTerminalPlaysTheSerialDevice) {
  char pattern[] = "/tmp/devsim-pty-XXXXXX";
  std::string dir = mkdtemp(pattern);
  {
    DevsimProcess sim({"--devices", "1", "--first-address", "127.78.5.1", "--pty-dir", dir});
    ASSERT_TRUE(sim.Ready());
    // The simulator puts the device's serial line at <pty-dir>/dev1-0. Bytes sent to TCP port 9100
    // come out there, and bytes written there go back to the TCP client.
    int line = open((dir + "/dev1-0").c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(line, 0);
    int fd = ConnectTcp("127.78.5.1", 9100);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "ping", 4), 4);
    EXPECT_EQ(ReadSome(line, 4), "ping");
    ASSERT_EQ(write(line, "pong", 4), 4);
    EXPECT_EQ(ReadSome(fd, 4), "pong");
    close(fd);
    close(line);
    // Stop here so that the exit status and the removal of the link can be checked; the destructor
    // then calls Stop again.
    EXPECT_EQ(sim.Stop(), 0);
  }
  std::error_code ignored;
  EXPECT_FALSE(std::filesystem::exists(dir + "/dev1-0", ignored)) << "links are removed at exit";
  std::filesystem::remove_all(dir, ignored);
}

TEST(DevsimLoopback, RefusesAddressesOutsideLoopback) {
  char pattern[] = "/tmp/devsim-cfg-XXXXXX";
  std::string dir = mkdtemp(pattern);
  std::ofstream(dir + "/lan.conf") << "[outside]\naddress = 10.1.2.3\n";
  DevsimProcess sim({"--config", dir + "/lan.conf"});
  // The simulator exits on a configured address outside loopback, so Ready sees the process end
  // and returns false. Stop then returns its exit status, 2.
  EXPECT_FALSE(sim.Ready());
  EXPECT_EQ(sim.Stop(), 2);
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace
