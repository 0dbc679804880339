// corvane-snmp against an agent played by the test, with forgers beside it:
// request ids start at a random number, only the agent's own address and port
// are answers, and an answer that arrives three times is printed once.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ber_builder.h"  // tests/snmp
#include "snmpd_fixture.h"
#include "support/udp_peer.h"

using namespace snmp_integration;
using namespace std::chrono_literals;

namespace {

using snmp_test::Bytes;
using snmp_test::Cat;
using snmp_test::Tlv;

constexpr char kAgent[] = "127.0.3.1";
constexpr char kOtherHost[] = "127.0.3.2";
constexpr uint16_t kOtherPort = 1170;

Bytes Integer(int32_t value) {
  const auto u = static_cast<uint32_t>(value);
  return Tlv(0x02, {static_cast<uint8_t>(u >> 24), static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 8),
                    static_cast<uint8_t>(u)});
}

// A GetResponse for sysName.0 with the text `name`.
Bytes Answer(int32_t request_id, const std::string& name) {
  const Bytes sys_name0{0x06, 0x08, 0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x05, 0x00};
  const Bytes varbind = Tlv(0x30, Cat({sys_name0, Tlv(0x04, Bytes(name.begin(), name.end()))}));
  const Bytes pdu = Tlv(0xA2, Cat({Integer(request_id), Integer(0), Integer(0), Tlv(0x30, varbind)}));
  return Tlv(0x30, Cat({Integer(0), Tlv(0x04, {'p', 'u', 'b', 'l', 'i', 'c'}), pdu}));
}

// The request id of a short-form SNMPv1 request: 30 L 02 01 00 04 n <community> A0 L 02 n <id>.
int32_t RequestId(const Bytes& request) {
  size_t at = 2 + 3;                // sequence header, version
  at += 2 + request.at(at + 1);     // community
  at += 2;                          // PDU header
  const size_t length = request.at(at + 1);
  int32_t id = (request.at(at + 2) & 0x80) ? -1 : 0;
  for (size_t i = 0; i < length; ++i) id = static_cast<int32_t>((static_cast<uint32_t>(id) << 8) | request.at(at + 2 + i));
  return id;
}

class ToolReplyTest : public ::testing::Test {
 protected:
  // Runs one get; the agent answers from a forged port and host first, then
  // three times itself. Returns the request id the tool used.
  int32_t GetWithForgers(std::string& output) {
    using test_support::UdpPeer;
    UdpPeer agent(kAgent, static_cast<uint16_t>(std::stoi(kAgentPort)));
    UdpPeer other_port(kAgent, kOtherPort);
    UdpPeer other_host(kOtherHost, static_cast<uint16_t>(std::stoi(kAgentPort)));
    EXPECT_TRUE(agent.bound() && other_port.bound() && other_host.bound());
    ChildProcess tool({ToolPath(), "--timeout", "3000", "--retries", "0", "get", kAgent, "public", "1.3.6.1.2.1.1.5.0"});
    const Bytes request = agent.Take();
    const sockaddr_in manager = agent.sender();
    EXPECT_FALSE(request.empty()) << "no request came";
    if (request.empty()) return 0;
    const int32_t id = RequestId(request);
    other_port.SendTo(Answer(id, "forged port"), manager);
    other_host.SendTo(Answer(id, "forged host"), manager);
    for (int i = 0; i < 3; ++i) agent.Reply(Answer(id, "real"));
    output = tool.ReadAll(5s);
    EXPECT_EQ(tool.Wait(5s), 0) << tool.Stderr();
    return id;
  }
  TempDir scratch_;
  SnmpTestEnvironment environment_{scratch_};
};

TEST_F(ToolReplyTest, OnlyTheAgentsAnswerCountsOnceAndIdsAreNotGuessable) {
  std::string first_output, second_output;
  const int32_t first = GetWithForgers(first_output);
  EXPECT_EQ(first_output, ".1.3.6.1.2.1.1.5.0 = STRING: \"real\"\n");
  const int32_t second = GetWithForgers(second_output);
  EXPECT_EQ(second_output, first_output);
  EXPECT_NE(first, 2) << "the library's first id is not the tool's";
  EXPECT_NE(first, second) << "each run starts at a random id";
}

TEST(ToolHelp, EveryCommandAnswersHelp) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"listen", "--help"}, {"get", "--help"}, {"set", "127.0.0.1", "-h"}}) {
    std::vector<std::string> argv{ToolPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    EXPECT_EQ(RunToEnd(argv, &out), 0) << args[0];
    EXPECT_EQ(out.rfind("usage: corvane-snmp", 0), 0u) << out;
  }
}

}  // namespace
