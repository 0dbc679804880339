// net-snmp's snmpget and snmpset, a real SNMPv1 manager, against the agent of
// a simulated device on loopback.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <thread>

#include "devsim_process.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "udp_client.h"

namespace {

constexpr const char* kSnmpPort = "16161";
constexpr const char* kSys = "1.3.6.1.2.1.1";
constexpr const char* kRoot = "1.3.6.1.4.1.32473";

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

// One net-snmp command with a 1 s timeout and no retries; values only. The
// tools print values on standard output and failures (a timeout, noSuchName)
// on standard error.
ToolRun NetSnmp(const std::string& agent, const std::string& tool, const std::string& community,
                const std::string& objects) {
  std::vector<std::string> argv{tool, "-v1", "-c", community, "-t", "1", "-r", "0", "-Oqv", agent + ":" + kSnmpPort};
  std::istringstream names(objects);
  for (std::string name; names >> name;) argv.push_back(name);
  ToolRun run{-1, {}, {}};
  run.status = test_support::RunToEnd(argv, &run.out, &run.err);
  return run;
}

std::string Oid(const char* base, const std::string& suffix) { return std::string(base) + "." + suffix; }

// Each test has a subnet of its own, so that the tests run in parallel; the
// agent under test is the subnet's second device.
class DevsimNetSnmp : public ::testing::Test {
 protected:
  bool Start(const std::string& subnet) {
    agent_ = subnet + ".2";
    sim_ = std::make_unique<DevsimProcess>(std::vector<std::string>{
        "--devices", "2", "--first-address", subnet + ".1", "--snmp-port", kSnmpPort, "--reset-silence", "700"});
    return sim_->Ready();
  }
  ToolRun Snmp(const std::string& tool, const std::string& community, const std::string& objects) {
    return NetSnmp(agent_, tool, community, objects);
  }
  TempDir state_dir_;
  test_support::NetSnmpState net_snmp_{state_dir_};
  std::string agent_;
  std::unique_ptr<DevsimProcess> sim_;
};

#define START_OR_SKIP(subnet)                                                                         \
  if (std::system("command -v snmpget >/dev/null 2>&1") != 0) GTEST_SKIP() << "net-snmp tools are not installed"; \
  ASSERT_TRUE(Start(subnet))

TEST_F(DevsimNetSnmp, GetReadsTheSystemGroupAndTheVendorVariables) {
  START_OR_SKIP("127.78.7");
  // dev2 is a generated device: 2 ports, firmware V5.21, "Floor 2".
  ToolRun got = Snmp("snmpget", "public",
                    Oid(kSys, "5.0") + " " + Oid(kSys, "6.0") + " " + Oid(kRoot, "1.9.0") + " " +
                        Oid(kRoot, "6.2.3.2.1.16.2") + " " + Oid(kRoot, "6.2.3.2.1.15.2") + " " + Oid(kRoot, "3.3.0") +
                        " " + Oid(kRoot, "2.2.0"));
  EXPECT_EQ(got.status, 0) << got.err;
  EXPECT_EQ(got.err, "");
  EXPECT_EQ(got.out, "\"BRK_100001\"\n\"Floor 2\"\n\"V5.21\"\n\"Text 2\"\n\"Printer 2\"\n" + agent_ + "\n1\n");

  ToolRun missing = Snmp("snmpget", "public", Oid(kRoot, "6.2.3.2.1.15.3"));
  EXPECT_NE(missing.err.find("noSuchName"), std::string::npos) << missing.err;
  ToolRun wrong = Snmp("snmpget", "not-the-community", Oid(kSys, "5.0"));
  EXPECT_NE(wrong.err.find("Timeout"), std::string::npos) << "a wrong community gets no answer: " << wrong.err;

  // Twelve copies of a 120-byte name do not fit one message.
  ASSERT_EQ(Snmp("snmpset", "private", Oid(kSys, "5.0") + " s " + std::string(120, 'n')).status, 0);
  std::string twelve;
  for (int i = 0; i < 12; ++i) twelve += Oid(kSys, "5.0") + " ";
  ToolRun tooBig = Snmp("snmpget", "public", twelve);
  EXPECT_NE(tooBig.err.find("tooBig"), std::string::npos) << tooBig.err;
}

TEST_F(DevsimNetSnmp, SetNeedsTheWriteCommunityAndAppliesAllOrNothing) {
  START_OR_SKIP("127.78.8");
  EXPECT_EQ(Snmp("snmpset", "private", Oid(kSys, "6.0") + " s Basement " + Oid(kRoot, "1.15.2.1.2.1") + " s COM-A").status,
            0);
  EXPECT_NE(Snmp("snmpset", "public", Oid(kSys, "6.0") + " s Attic").err.find("Timeout"), std::string::npos);
  ToolRun readOnly = Snmp("snmpset", "private", Oid(kSys, "6.0") + " s Attic " + Oid(kSys, "1.0") + " s x");
  EXPECT_NE(readOnly.err.find("noSuchName"), std::string::npos) << readOnly.err;
  ToolRun badType = Snmp("snmpset", "private", Oid(kSys, "5.0") + " i 5");
  EXPECT_NE(badType.err.find("badValue"), std::string::npos) << badType.err;
  EXPECT_EQ(Snmp("snmpget", "public", Oid(kSys, "6.0") + " " + Oid(kRoot, "1.15.2.1.2.1")).out,
            "\"Basement\"\n\"COM-A\"\n");

  // The port name written over SNMP is what discovery reports.
  UdpClient client;
  client.Send(agent_, 4201, DiscoverRequest());
  auto heard = client.Collect();
  ASSERT_EQ(heard.size(), 1u);
  std::size_t firstPortName = (heard[0].reply[3] == 3 ? 357 : 347) + 2;
  EXPECT_STREQ(reinterpret_cast<const char*>(&heard[0].reply[firstPortName]), "COM-A");
}

TEST_F(DevsimNetSnmp, ResetSilencesTheDeviceForAWhile) {
  START_OR_SKIP("127.78.9");
  EXPECT_EQ(Snmp("snmpset", "private", Oid(kRoot, "2.2.0") + " i 2").status, 0);
  UdpClient client;
  client.Send(agent_, 4201, DiscoverRequest());
  EXPECT_TRUE(client.Collect(200).empty()) << "silent while it restarts";
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  client.Send(agent_, 4201, DiscoverRequest());
  EXPECT_EQ(client.Collect().size(), 1u);
  EXPECT_EQ(Snmp("snmpget", "public", Oid(kSys, "5.0")).status, 0);
}

}  // namespace
