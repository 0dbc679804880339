// Traps from net-snmp's snmptrap to the library listening with SnmpRegister,
// and to corvane-snmp listen. They share the trap port, so these tests run one
// at a time.
#include <gtest/gtest.h>

#include "library_manager.h"
#include "snmpd_fixture.h"

using namespace snmp_integration;
using namespace std::chrono_literals;

namespace {

constexpr char kEnterprise[] = "1.3.6.1.4.1.99999";
const std::string kTrapDestination = std::string("127.0.0.1:") + kTrapPort;

class TrapTest : public ::testing::Test {
 protected:
  TempDir scratch_;
  SnmpTestEnvironment environment_{scratch_};
  void SendTrap(const std::vector<std::string>& trap_args) {
    std::vector<std::string> argv{"snmptrap", "-v", "1", "-c", "public", "-m", "", "-M", "/dev/null", kTrapDestination,
                                  kEnterprise, "127.0.0.1"};
    argv.insert(argv.end(), trap_args.begin(), trap_args.end());
    std::string out;
    std::string errors;
    ASSERT_EQ(RunToEnd(argv, &out, &errors), 0) << out << errors;
  }
};

TEST_F(TrapTest, V1TrapsArriveAsV2Traps) {
  LibraryManager manager;
  ASSERT_EQ(SnmpRegister(manager.session(), 0, 0, 0, nullptr, 1), 1u) << SnmpGetLastError(manager.session());

  SendTrap({"0", "0", "4321"});  // coldStart, time stamp 4321
  Reply trap;
  ASSERT_TRUE(manager.Receive(trap));
  EXPECT_EQ(trap.type, SNMP_PDU_TRAP);
  EXPECT_EQ(trap.community, "public");
  EXPECT_EQ(trap.sender, "127.0.0.1");
  ASSERT_EQ(trap.varbinds.size(), 3u);
  EXPECT_EQ(trap.varbinds[0].name, "1.3.6.1.2.1.1.3.0");
  EXPECT_EQ(trap.varbinds[0].text, "4321");
  EXPECT_EQ(trap.varbinds[1].name, "1.3.6.1.6.3.1.1.4.1.0");
  EXPECT_EQ(trap.varbinds[1].text, "1.3.6.1.6.3.1.1.5.1");
  EXPECT_EQ(trap.varbinds[2].name, "1.3.6.1.6.3.1.1.4.3.0");
  EXPECT_EQ(trap.varbinds[2].text, kEnterprise);

  SendTrap({"6", "17", "100", "1.3.6.1.4.1.99999.2.1", "s", "door open", "1.3.6.1.4.1.99999.2.2", "i", "3"});
  ASSERT_TRUE(manager.Receive(trap));
  ASSERT_EQ(trap.varbinds.size(), 5u);
  EXPECT_EQ(trap.varbinds[1].text, std::string(kEnterprise) + ".0.17");
  EXPECT_EQ(trap.varbinds[2].name, "1.3.6.1.4.1.99999.2.1");
  EXPECT_EQ(trap.varbinds[2].text, "door open");
  EXPECT_EQ(trap.varbinds[3].name, "1.3.6.1.4.1.99999.2.2");
  EXPECT_EQ(trap.varbinds[3].text, "3");
  EXPECT_EQ(trap.varbinds[4].text, kEnterprise);

  ASSERT_EQ(SnmpRegister(manager.session(), 0, 0, 0, nullptr, 0), 1u);
  SendTrap({"0", "0", "1"});
  EXPECT_FALSE(manager.Receive(trap, 500ms)) << "no longer listening";
}

TEST_F(TrapTest, ToolListenPrintsTraps) {
  ChildProcess listener({ToolPath(), "listen", "--count", "1"});
  // The listener is ready once the trap port is bound; a trap sent before that is lost,
  // so send until one is printed.
  int status = -1;
  for (int attempt = 0; attempt < 20 && status < 0; ++attempt) {
    // A text with a line break must not forge a line of its own.
    SendTrap({"6", "2", "55", "1.3.6.1.4.1.99999.2.1", "s", "hello\nFAKE TRAP from 10.0.0.1"});
    status = listener.Wait(250ms);
  }
  ASSERT_EQ(status, 0) << listener.Stdout() << listener.Stderr();
  EXPECT_EQ(listener.Stdout(),
            "TRAP from 127.0.0.1 community public\n"
            "  .1.3.6.1.2.1.1.3.0 = Timeticks: (55) 0:00:00.55\n"
            "  .1.3.6.1.6.3.1.1.4.1.0 = OID: .1.3.6.1.4.1.99999.0.2\n"
            "  .1.3.6.1.4.1.99999.2.1 = STRING: \"hello\\nFAKE TRAP from 10.0.0.1\"\n"
            "  .1.3.6.1.6.3.1.1.4.3.0 = OID: .1.3.6.1.4.1.99999\n");
}

}  // namespace
