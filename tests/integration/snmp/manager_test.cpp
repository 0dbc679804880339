// The manager layer (sessions, groups, device details) against the simulated
// devices' agents and net-snmp's snmpd, each on a loopback address of its own.
// The simulator's request log shows what reached the agent.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>

#include "devsim_process.h"
#include "snmp/handles.h"
#include "snmpd_fixture.h"
#include "snmpmgr/device_queries.h"
#include "snmpmgr/mib_groups.h"
#include "snmpmgr/result_codes.h"
#include "snmpmgr/snmp_session.h"
#include "udp_client.h"

using namespace snmpmgr;
using namespace std::chrono_literals;

namespace {

// The enterprise subtree the groups are built on; the simulated device also reports it as its
// system object id, which is what the kObjectId check in the first test expects.
constexpr char kRoot[] = "1.3.6.1.4.1.32473";
constexpr char kSysLocation[] = "1.3.6.1.2.1.1.6.0";
// 20 hundredths is 0.2 s per wait.
constexpr uint32_t kShortTimeout = 20;  // hundredths of a second

// One simulated device "box" at `address` with two ports, SNMP on the tests' agent port.
class SimulatedDevice {
 public:
  // Any `extra_config` lines are appended after the two default ports, so tests can add ports (P3,
  // P4, …) or the simulator's snmp_ options.
  SimulatedDevice(const std::string& address, const std::string& extra_config = {}) : address_(address) {
    const std::string config = scratch_.File("devices.conf");
    // The unnamed stream is flushed and closed at the end of this statement, so the file is
    // complete before the simulator starts below. The firmware text is 16 characters long and the
    // first port's text holds a tab; the details test expects these to come back cut to 14
    // characters and with the tab turned into a space.
    std::ofstream(config) << "[box]\naddress = " << address << "\nread_community = public\n"
                          << "write_community = private\nfirmware = V7.10-build-2026\nlocation = Floor 2\n"
                          << "port = 1,1,LPT1,Printer One,Text\tOne\nport = 1,1,LPT2,Printer Two,Text Two\n"
                          << extra_config;
    // The reset test relies on the device's silence after a reset ending within the 400 ms it
    // sleeps.
    sim_ = std::make_unique<DevsimProcess>(
        std::vector<std::string>{"--config", config, "--snmp-port", snmp_integration::kAgentPort, "--reset-silence", "300"});
  }
  bool Ready() { return sim_->Ready(); }
  std::string Command(const std::string& line) { return sim_->Command(line); }
  // The agent's requests since the last call, "get OID ..." each.
  std::vector<std::string> Requests() {
    // The simulator returns the whole log each time, and the reply ends with an "ok" line, which
    // is not a request.
    std::istringstream lines(Command("snmp-log box"));
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line) && line != "ok";) all.push_back(line);
    std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(std::min(seen_, all.size())), all.end());
    seen_ = all.size();
    return fresh;
  }
  // The number of variables in each new request.
  std::vector<size_t> RequestSizes() {
    std::vector<size_t> sizes;
    // "get A B C" has three spaces and so counts three variables. The count holds only while each
    // OID follows exactly one space.
    for (const std::string& line : Requests()) sizes.push_back(static_cast<size_t>(std::count(line.begin(), line.end(), ' ')));
    return sizes;
  }
  const std::string& address() const { return address_; }

 private:
  std::string address_;
  // Declared before `sim_`, so the simulator process is destroyed first and stops before its
  // configuration directory goes away.
  TempDir scratch_;
  std::unique_ptr<DevsimProcess> sim_;
  // Lines of the request log already handed out by Requests().
  size_t seen_ = 0;
};

class ManagerTest : public ::testing::Test {
 protected:
  TempDir scratch_;
  // Built from `scratch_`, so `scratch_` must stay declared above it; it sets the agent and trap
  // ports for the library while the test runs.
  snmp_integration::SnmpTestEnvironment environment_{scratch_};
  // A session on `address` with the simulated device's communities.
  void Open(const std::string& address) {
    // The communities match the simulated device's read and write communities. The session waits
    // on `wait_`, so cancelling `wait_` ends a request early, as the cancel test shows.
    AccessEntry entry{kAddressIp, address, "public", "private", &wait_};
    // A failed ASSERT here only returns from Open; the test body still runs after it.
    ASSERT_EQ(session_.Open(entry), kSnmpOk);
  }
  // Declared before `session_`, so the library is set up before the session and torn down after
  // it.
  snmp::Library library_;
  platform::QueueWait wait_;
  CSnmpSession session_;
};

TEST_F(ManagerTest, GroupRefreshReadsEveryMemberAndCommitWritesOnlyTheChangedOnes) {
  SimulatedDevice device("127.82.1.1");
  ASSERT_TRUE(device.Ready());
  Open(device.address());
  CSystemGroup system(kRoot);
  ASSERT_EQ(system.Refresh(session_), kSnmpOk);
  std::string text;
  EXPECT_EQ(system.GetDisplayText(CSystemGroup::kLocation, text), kSnmpOk);
  EXPECT_EQ(text, "Floor 2");
  std::string oid;
  EXPECT_EQ(system.GetOidText(CSystemGroup::kObjectId, oid), kSnmpOk);
  EXPECT_EQ(oid, kRoot);
  uint32_t ticks = 0;
  EXPECT_EQ(system.GetUnsigned(CSystemGroup::kUpTime, ticks), kSnmpOk);

  CIdentityGroup identity(kRoot);
  ASSERT_EQ(identity.Refresh(session_), kSnmpOk);
  int32_t ports = 0;
  EXPECT_EQ(identity.GetInteger(CIdentityGroup::kPortCount, ports), kSnmpOk);
  EXPECT_EQ(ports, 2);
  // Drains the requests made by both refreshes, so the check after Commit sees only the commit's
  // traffic.
  device.Requests();

  system.SetText(CSystemGroup::kLocation, "Floor 3");
  system.SetText(CSystemGroup::kContact, "admin");  // the value it already has
  ASSERT_EQ(system.Commit(session_), kSnmpOk);
  // Exactly one request with one variable: the contact already had the value written, so only the
  // location counts as changed.
  EXPECT_EQ(device.Requests(), std::vector<std::string>{"set " + std::string(kSysLocation)});
  EXPECT_FALSE(system.dirty(CSystemGroup::kLocation));
  // With no member dirty, a second Commit returns success and sends nothing.
  EXPECT_EQ(system.Commit(session_), kSnmpOk);
  EXPECT_TRUE(device.Requests().empty()) << "nothing changed: nothing sent";
  ASSERT_EQ(system.Refresh(session_), kSnmpOk);
  system.GetDisplayText(CSystemGroup::kLocation, text);
  EXPECT_EQ(text, "Floor 3");
}

// The port-name group for six ports has twelve members. Trace for "5,real": 12 is too big with
// index 6, so the first 5 go alone and succeed; the other 7 are too big at index 6 again, giving 5
// and then 2. Trace for "5,zero": 12 fails and is halved; its first 6 fail and give 3, which
// succeeds; the remaining 9 go together, fail, and give 4 and then 5.
TEST_F(ManagerTest, TooBigSplitsAtARealErrorIndexAndHalvesAtIndexZero) {
  struct Case {
    const char* fault;
    std::vector<size_t> sizes;
  } cases[] = {
      {"5,real", {12, 5, 7, 5, 2}},     // index 6: the first 5, then the rest
      {"5,zero", {12, 6, 3, 9, 4, 5}},  // RFC 1157's index 0: halves
  };
  int host = 0;
  for (const Case& c : cases) {
    SimulatedDevice six("127.82.2." + std::to_string(++host),
                        "port = 1,1,P3\nport = 1,1,P4\nport = 1,1,P5\nport = 1,1,P6\nsnmp_toobig = " +
                            std::string(c.fault) + "\n");
    ASSERT_TRUE(six.Ready());
    CSnmpSession session;
    AccessEntry entry{kAddressIp, six.address(), "public", "private", &wait_};
    ASSERT_EQ(session.Open(entry), kSnmpOk);
    CPortNamesGroup names(kRoot, 6);
    ASSERT_EQ(names.Refresh(session), kSnmpOk) << c.fault;
    EXPECT_EQ(six.RequestSizes(), c.sizes) << c.fault;
    std::string name;
    // Port 6 is in the last chunk of both traces, so its name proves the whole refresh arrived.
    EXPECT_EQ(names.GetDisplayText(CPortNamesGroup::NameMember(6), name), kSnmpOk);
    EXPECT_EQ(name, "P6");
  }
}

TEST_F(ManagerTest, SplittingEndsAfterItsRoundsWhenEvenOneVariableIsTooBig) {
  // Every request of more than one variable is too big: twelve members would
  // need eleven rounds of one and the rest.
  SimulatedDevice device("127.82.3.1", "port = 1,1,P3\nport = 1,1,P4\nport = 1,1,P5\nport = 1,1,P6\n"
                                       "snmp_toobig = 1,real\n");
  ASSERT_TRUE(device.Ready());
  Open(device.address());
  CPortNamesGroup names(kRoot, 6);
  EXPECT_EQ(names.Refresh(session_), kTooBig);
  EXPECT_EQ(names.status(), CMibGroup::kStatusFailed);
  // One first request, then two per round (one variable and the rest) until the round limit stops
  // the split and Refresh gives up with kTooBig.
  EXPECT_EQ(device.RequestSizes().size(), 1u + 2 * CMibGroup::kMaxSplitRounds);
}

TEST_F(ManagerTest, ALateReplyToAnEarlierRequestIsDroppedAndTheWaitGoesOn) {
  SimulatedDevice device("127.82.4.1", "snmp_delay = 500\n");
  ASSERT_TRUE(device.Ready());
  Open(device.address());
  // No retries and 0.1 s, so the first Get gives up long before the delayed agent answers.
  session_.SetRetries(0);
  session_.SetTimeout(10);
  CSnmpVarBind firmware(std::string(kRoot) + ".1.9.0");
  ErrorPosition error;
  ASSERT_EQ(session_.Get(std::span(&firmware, 1), error), kNoReply);
  // The firmware's answer arrives while this request waits for its own.
  session_.SetTimeout(200);
  CSnmpVarBind location(kSysLocation);
  ASSERT_EQ(session_.Get(std::span(&location, 1), error), kSnmpOk);
  EXPECT_EQ(location.name().ToString(), kSysLocation);
  std::string text;
  location.GetDisplayText(text);
  EXPECT_EQ(text, "Floor 2");
}

TEST_F(ManagerTest, ASilentDeviceGetsThreeSendsThenNoReply) {
  SimulatedDevice device("127.82.5.1", "snmp_silent = on\n");
  ASSERT_TRUE(device.Ready());
  Open(device.address());
  session_.SetTimeout(kShortTimeout);
  CSnmpVarBind vb(kSysLocation);
  ErrorPosition error;
  const auto start = std::chrono::steady_clock::now();
  // The session's default retries give three sends in total, each followed by a full wait.
  EXPECT_EQ(session_.Get(std::span(&vb, 1), error), kNoReply);
  // Three waits of 200 ms each, with 10 ms of slack per wait.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 3 * 190ms);
  EXPECT_EQ(device.Requests().size(), 3u);
}

TEST_F(ManagerTest, ErrorStatusesMapToTheLayersCodesAndLeaveTheVariablesAlone) {
  SimulatedDevice device("127.82.6.1");
  ASSERT_TRUE(device.Ready());
  Open(device.address());
  // SNMPv1 error statuses 1 to 5 (tooBig to genErr); the layer's codes are expected to run in the
  // same order starting at kTooBig.
  for (int status = 1; status <= 5; ++status) {
    device.Command("snmp box error " + std::to_string(status));
    CSnmpVarBind vb(kSysLocation);
    vb.SetText("kept");
    ErrorPosition error;
    EXPECT_EQ(session_.Get(std::span(&vb, 1), error), kTooBig + status - 1) << status;
    EXPECT_EQ(error.status, status);
    // The index is 1 because the request holds a single variable.
    EXPECT_EQ(error.index, 1);
    std::string text;
    vb.GetDisplayText(text);
    EXPECT_EQ(text, "kept") << status;
  }
  // Stops the forced errors, so the Set below gets the agent's own answer.
  device.Command("snmp box error 0");
  CSnmpVarBind wrong(std::string(kRoot) + ".1.15.1.0");
  wrong.SetText("not a number");
  ErrorPosition error;
  EXPECT_EQ(session_.Set(std::span(&wrong, 1), error), kNoSuchName) << "read-only in SNMPv1";
}

TEST_F(ManagerTest, DetailsOfATwoPortDeviceInTheOrderOfTheQuery) {
  SimulatedDevice device("127.82.7.1");
  ASSERT_TRUE(device.Ready());
  DeviceQueryTarget target{kAddressIp, device.address(), "Brask", "public", 2};
  DeviceDetails details;
  // The firmware is read alone first; then, for each port in turn, the two port columns (16, then
  // 15); then sysLocation, all in one request, as the expected log shows.
  ASSERT_EQ(ReadDeviceDetails(target, wait_, kShortTimeout, nullptr, details), kSnmpOk);
  const std::string a = std::string(kRoot) + ".6.2.3.2.1.16.", b = std::string(kRoot) + ".6.2.3.2.1.15.";
  EXPECT_EQ(device.Requests(), (std::vector<std::string>{"get " + std::string(kRoot) + ".1.9.0",
                                                         "get " + a + "1 " + b + "1 " + a + "2 " + b + "2 " +
                                                             kSysLocation}));
  // "V7.10-build-2026" is 16 characters, and its first 14 characters are "V7.10-build-20".
  EXPECT_EQ(details.firmware, "V7.10-build-20") << "14 characters";
  EXPECT_EQ(details.location, "Floor 2");
  ASSERT_EQ(details.ports.size(), 2u);
  EXPECT_EQ(details.ports[0].printer_id, "Printer One");
  EXPECT_EQ(details.ports[0].port_text, "Text One") << "tabs become spaces";
  EXPECT_EQ(details.ports[1].printer_id, "Printer Two");
}

TEST_F(ManagerTest, AFailedFirmwareRequestLeavesTheDetailsEmpty) {
  SimulatedDevice device("127.82.8.1", "snmp_silent = on\nport = 1,1,P3\nport = 1,1,P4\nport = 1,1,P5\n"
                                       "port = 1,1,P6\nport = 1,1,P7\n");
  ASSERT_TRUE(device.Ready());
  // Asks for nine ports of a device with seven; the success case at the end checks that the result
  // stops at six.
  DeviceQueryTarget target{kAddressIp, device.address(), "Brask", "public", 9};
  DeviceDetails details;
  // 5 hundredths (50 ms) against a silent device: the firmware request fails, and no later field
  // is filled.
  EXPECT_EQ(ReadDeviceDetails(target, wait_, 5, nullptr, details), kNoReply);
  EXPECT_TRUE(details.firmware.empty() && details.location.empty() && details.ports.empty());
  // Switches the silence off while the device keeps running, so the same target can succeed.
  device.Command("snmp box silent off");
  ASSERT_EQ(ReadDeviceDetails(target, wait_, kShortTimeout, nullptr, details), kSnmpOk);
  EXPECT_EQ(details.ports.size(), 6u) << "a record has six ports at most";
}

TEST_F(ManagerTest, ACancelledWaitEndsTheRequestWith3161) {
  SimulatedDevice device("127.82.9.1", "snmp_silent = on\n");
  ASSERT_TRUE(device.Ready());
  Open(device.address());
  // The wait is cancelled before the request. The device is silent, so no reply can end the
  // request before the cancel does.
  wait_.Cancel();
  CSnmpVarBind vb(kSysLocation);
  ErrorPosition error;
  EXPECT_EQ(session_.Get(std::span(&vb, 1), error), kCancelled);
}

TEST_F(ManagerTest, WrittenNamesShowInTheNextDiscoveryReply) {
  SimulatedDevice device("127.82.10.1");
  ASSERT_TRUE(device.Ready());
  Open(device.address());
  CPortNamesGroup names(kRoot, 2);
  ASSERT_EQ(names.Refresh(session_), kSnmpOk);
  // The port name and the identity's server name are set through SNMP; the discovery reply read
  // over plain UDP must then carry both, so the two protocols share the device's state.
  names.SetText(CPortNamesGroup::NameMember(2), "RENAMED");
  CIdentityGroup identity(kRoot);
  ASSERT_EQ(identity.Refresh(session_), kSnmpOk);
  identity.SetText(CIdentityGroup::kServerName, "New Name");
  ASSERT_EQ(names.Commit(session_), kSnmpOk);
  ASSERT_EQ(identity.Commit(session_), kSnmpOk);
  UdpClient client;
  client.Send(device.address(), 4201, DiscoverRequest());
  auto heard = client.Collect();
  ASSERT_EQ(heard.size(), 1u);
  const std::string reply(heard[0].reply.begin(), heard[0].reply.end());
  EXPECT_NE(reply.find("RENAMED"), std::string::npos);
  EXPECT_NE(reply.find("New Name"), std::string::npos);
}

TEST_F(ManagerTest, TheResetCommandSilencesTheDeviceForItsResetTime) {
  SimulatedDevice device("127.82.11.1");
  ASSERT_TRUE(device.Ready());
  Open(device.address());
  CCommandGroup command(kRoot);
  ASSERT_EQ(command.Refresh(session_), kSnmpOk);
  // Reads the group's status member; the `status()` check after this call is what relies on it.
  ASSERT_EQ(command.ReadStatus(session_, 3), kSnmpOk);
  EXPECT_EQ(command.status(), 1) << "the command group reads its own status member";
  command.SetInteger(CCommandGroup::kCommand, CCommandGroup::kResetCommand);
  ASSERT_TRUE(command.dirty(CCommandGroup::kCommand));
  ASSERT_EQ(command.Commit(session_), kSnmpOk);
  // 50 ms and no retries: short enough to land inside the device's silence after the reset.
  session_.SetTimeout(5);
  session_.SetRetries(0);
  CSnmpVarBind vb(kSysLocation);
  ErrorPosition error;
  EXPECT_EQ(session_.Get(std::span(&vb, 1), error), kNoReply) << "rebooting";
  // Longer than the simulator's reset silence, so the next Get is answered again.
  std::this_thread::sleep_for(400ms);
  session_.SetTimeout(kShortTimeout);
  EXPECT_EQ(session_.Get(std::span(&vb, 1), error), kSnmpOk) << "back after its reset time";
}

class NetSnmpManagerTest : public snmp_integration::SnmpdTest {};

TEST_F(NetSnmpManagerTest, SystemGroupRefreshAndCommitAgainstSnmpd) {
  // Starts a real snmpd on its own loopback address; StartAgent also stores that address in
  // `address_` for the session below.
  StartAgent("127.0.2.21");
  snmp::Library library;
  platform::QueueWait wait;
  // Declared after `library`, so it is destroyed before the library.
  CSnmpSession session;
  AccessEntry entry{kAddressIp, address_, snmp_integration::kReadCommunity, snmp_integration::kWriteCommunity, &wait};
  ASSERT_EQ(session.Open(entry), kSnmpOk);
  CSystemGroup system(kRoot);
  ASSERT_EQ(system.Refresh(session), kSnmpOk);
  std::string text;
  system.GetDisplayText(CSystemGroup::kName, text);
  EXPECT_EQ(text, snmp_integration::kSysName);
  system.GetDisplayText(CSystemGroup::kDescr, text);
  EXPECT_EQ(text, snmp_integration::kSysDescr);

  CSnmpVarBind writable(snmp_integration::kEnterpriseWritable);
  // The snmpd configuration gives this value 7; writing 9 and reading it back shows that the Set
  // reached the agent.
  writable.SetInteger(9);
  ErrorPosition error;
  ASSERT_EQ(session.Set(std::span(&writable, 1), error), kSnmpOk);
  CSnmpVarBind read(snmp_integration::kEnterpriseWritable);
  ASSERT_EQ(session.Get(std::span(&read, 1), error), kSnmpOk);
  int32_t value = 0;
  EXPECT_EQ(read.GetInteger(value), kSnmpOk);
  EXPECT_EQ(value, 9);
  // Nothing is configured under 99999.9, so the SNMPv1 agent answers noSuchName.
  CSnmpVarBind missing("1.3.6.1.4.1.99999.9.9.0");
  EXPECT_EQ(session.Get(std::span(&missing, 1), error), kNoSuchName);
  EXPECT_EQ(missing.syntax(), SNMP_SYNTAX_NULL) << "unchanged";
}

}  // namespace
