// The library and corvane-snmp against net-snmp's snmpd; tshark reads what the
// library sent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "library_manager.h"
#include "snmpd_fixture.h"

using namespace snmp_integration;
using namespace std::chrono_literals;

namespace {

// Scalar instances, each ending in .0, as net-snmp's snmpd serves them.
constexpr char kSysDescr0[] = "1.3.6.1.2.1.1.1.0";
constexpr char kSysName0[] = "1.3.6.1.2.1.1.5.0";
constexpr char kSysLocation0[] = "1.3.6.1.2.1.1.6.0";

class AgentTest : public SnmpdTest {
 protected:
  // The tool's standard error is appended after its output, so tests match a message from either
  // stream. The return value is the tool's exit status.
  int RunTool(const std::vector<std::string>& args, std::string& output) {
    std::vector<std::string> argv{ToolPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string errors;
    const int status = RunToEnd(argv, &output, &errors);
    output += errors;
    return status;
  }
};

// Each test starts its agent on its own 127.0.2.x address. Varbinds come back in request order,
// standard ones first, then the enterprise ones.
TEST_F(AgentTest, GetAndGetNext) {
  StartAgent("127.0.2.1");
  LibraryManager manager;
  const smiINT32 id = manager.Send(address_, kReadCommunity, SNMP_PDU_GET,
                                   {{kSysDescr0, NullValue()}, {kSysName0, NullValue()}, {kSysLocation0, NullValue()},
                                    {kEnterpriseInteger, NullValue()}, {kEnterpriseText, NullValue()}});
  ASSERT_EQ(id, 2) << "the first request id";
  Reply reply;
  ASSERT_TRUE(manager.Receive(reply));
  EXPECT_EQ(reply.type, SNMP_PDU_RESPONSE);
  EXPECT_EQ(reply.request_id, id);
  EXPECT_EQ(reply.sender, address_);
  EXPECT_EQ(reply.community, kReadCommunity);
  ASSERT_EQ(reply.varbinds.size(), 5u);
  EXPECT_EQ(reply.varbinds[0].text, kSysDescr);
  EXPECT_EQ(reply.varbinds[1].text, kSysName);
  EXPECT_EQ(reply.varbinds[2].text, kSysLocation);
  EXPECT_EQ(reply.varbinds[3].syntax, SNMP_SYNTAX_INT);
  EXPECT_EQ(reply.varbinds[3].text, "42");
  EXPECT_EQ(reply.varbinds[4].text, "enterprise text");

  // GETNEXT from the enterprise integer lands on the enterprise text, the next object (.1.1.0 to
  // .1.2.0 in the tool test below).
  ASSERT_NE(manager.Send(address_, kReadCommunity, SNMP_PDU_GETNEXT, {{kEnterpriseInteger, NullValue()}}), 0);
  ASSERT_TRUE(manager.Receive(reply));
  ASSERT_EQ(reply.varbinds.size(), 1u);
  EXPECT_EQ(reply.varbinds[0].name, kEnterpriseText);
  EXPECT_EQ(reply.varbinds[0].text, "enterprise text");
}

TEST_F(AgentTest, SetChangesTheWritableValue) {
  StartAgent("127.0.2.2");
  LibraryManager manager;
  smiVALUE value;
  value.syntax = SNMP_SYNTAX_INT;
  value.value.sNumber = 1234;
  ASSERT_NE(manager.Send(address_, kWriteCommunity, SNMP_PDU_SET, {{kEnterpriseWritable, value}}), 0);
  Reply reply;
  ASSERT_TRUE(manager.Receive(reply));
  EXPECT_EQ(reply.error_status, SNMP_ERROR_NOERROR);
  std::string out;
  // The SET is checked with net-snmp's own snmpget, independently of the library.
  ASSERT_EQ(RunToEnd({"snmpget", "-v1", "-c", kReadCommunity, "-On", AgentSpec(address_), kEnterpriseWritable},
                     &out),
            0);
  EXPECT_NE(out.find("INTEGER: 1234"), std::string::npos) << out;
}

TEST_F(AgentTest, WrongCommunityGetsNoAnswer) {
  StartAgent("127.0.2.3");
  LibraryManager manager;
  ASSERT_NE(manager.Send(address_, "wrong", SNMP_PDU_GET, {{kSysName0, NullValue()}}), 0);
  Reply reply;
  // The agent stays silent, so Receive waits its full 1.5 s. SNMPAPI_NOOP as the last error shows
  // the wait ended without a library error.
  EXPECT_FALSE(manager.Receive(reply, 1500ms));
  EXPECT_EQ(SnmpGetLastError(manager.session()), SNMPAPI_NOOP);
}

TEST_F(AgentTest, ToolGetGetNextSet) {
  StartAgent("127.0.2.4");
  std::string out;
  // A leading dot on an OID is accepted. Exit status 0 means success, and 1 means an answer with
  // an error status, or no answer at all (the two checks at the end).
  EXPECT_EQ(RunTool({"get", address_, kReadCommunity, kSysName0, std::string(".") + kEnterpriseInteger}, out), 0);
  EXPECT_EQ(out, ".1.3.6.1.2.1.1.5.0 = STRING: \"testbox\"\n.1.3.6.1.4.1.99999.1.1.0 = INTEGER: 42\n");
  EXPECT_EQ(RunTool({"getnext", address_, kReadCommunity, kEnterpriseInteger}, out), 0);
  EXPECT_EQ(out, ".1.3.6.1.4.1.99999.1.2.0 = STRING: \"enterprise text\"\n");
  EXPECT_EQ(RunTool({"set", address_, kWriteCommunity, kEnterpriseWritable, "i", "-5"}, out), 0);
  EXPECT_EQ(out, ".1.3.6.1.4.1.99999.1.3.0 = INTEGER: -5\n");
  EXPECT_EQ(RunTool({"get", address_, kReadCommunity, "1.3.6.1.2.1.1.99.0"}, out), 1);
  EXPECT_NE(out.find("noSuchName (2), index 1"), std::string::npos) << out;
  EXPECT_EQ(RunTool({"--timeout", "300", "--retries", "1", "get", address_, "wrong", kSysName0}, out), 1);
  EXPECT_NE(out.find("Timeout"), std::string::npos) << out;
}

// Every malformed command line exits with 2 and names the problem. 2147483648 is 2^31, one more
// than a signed 32-bit integer holds.
TEST_F(AgentTest, ToolRefusesBadInput) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"get", "127.0.0.1", "public", "1.3.x"}, "not an OID"},
      {{"set", "127.0.0.1", "private", kSysName0, "q", "1"}, "unknown type letter"},
      {{"set", "127.0.0.1", "private", kSysName0, "i", "2147483648"}, "out of range"},
      {{"set", "127.0.0.1", "private", kSysName0, "a", "300.1.1.1"}, "not an IPv4 address"},
      {{"get", "COM10", "public", kSysName0}, "unknown host"},
      {{"get", "127.0.0.1", "public"}, "at least one OID"},
      {{"frobnicate"}, "unknown command"},
      {{"--timeout", "soon", "get", "127.0.0.1", "public", kSysName0}, "needs a number"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(RunTool(c.args, out), 2) << c.args[0] << ": " << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
  }
}

// tshark decodes a capture of the library's own messages without complaint
// and reads back the request id, community and OIDs the library put in.
TEST_F(AgentTest, TsharkReadsTheLibrarysMessages) {
  if (!IsRoot()) GTEST_SKIP() << "capturing on the loopback interface needs root";
  StartAgent("127.0.2.6");
  const std::string capture = scratch_.File("snmp.pcapng");
  ChildProcess dumpcap({"dumpcap", "-q", "-i", "lo", "-f", "udp and host " + address_, "-w", capture});
  // Waits at most 100 × 50 ms = 5 s for dumpcap to report that it is capturing.
  for (int i = 0; i < 100 && dumpcap.Stderr().find("Capturing on") == std::string::npos; ++i) {
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_NE(dumpcap.Stderr().find("Capturing on"), std::string::npos) << dumpcap.Stderr();
  std::this_thread::sleep_for(500ms);  // the filter is attached just after the message
  LibraryManager manager;
  smiVALUE value;
  value.syntax = SNMP_SYNTAX_INT;
  value.value.sNumber = 77;
  const smiINT32 get_id =
      manager.Send(address_, kReadCommunity, SNMP_PDU_GET, {{kSysName0, NullValue()}, {kEnterpriseText, NullValue()}});
  Reply reply;
  ASSERT_TRUE(manager.Receive(reply));
  const smiINT32 set_id = manager.Send(address_, kWriteCommunity, SNMP_PDU_SET, {{kEnterpriseWritable, value}});
  ASSERT_TRUE(manager.Receive(reply));
  // Gives dumpcap time to write the last replies before it is stopped.
  std::this_thread::sleep_for(500ms);
  dumpcap.Stop();
  SCOPED_TRACE("dumpcap: " + dumpcap.Stderr());

  std::string out;
  // Maps the agent's port to the SNMP dissector. Any output line would name a malformed packet or
  // one flagged at or above that expert severity, so the output must be empty.
  ASSERT_EQ(RunToEnd({"tshark", "-r", capture, "-d", std::string("udp.port==") + kAgentPort + ",snmp", "-Y", "_ws.malformed || _ws.expert.severity >= 6291456"},
                     &out),
            0);
  EXPECT_EQ(out, "") << "tshark finds no malformed or erroneous packet";
  // Only messages sent to the agent count. Each gives one line of request id, community and
  // comma-joined OIDs.
  ASSERT_EQ(RunToEnd({"tshark", "-r", capture, "-d", std::string("udp.port==") + kAgentPort + ",snmp", "-Y", "snmp && ip.dst == " + address_, "-T", "fields", "-e",
                      "snmp.request_id", "-e", "snmp.community", "-e", "snmp.name"},
                     &out),
            0);
  EXPECT_EQ(out, std::to_string(get_id) + "\tpublic\t" + kSysName0 + "," + kEnterpriseText + "\n" +
                     std::to_string(set_id) + "\tprivate\t" + kEnterpriseWritable + "\n");
}

}  // namespace
