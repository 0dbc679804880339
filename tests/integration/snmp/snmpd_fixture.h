#pragma once
// A real net-snmp agent for one test: snmpd on a loopback address of the
// test's own, with a configuration written by the test: system group values,
// a few values under an enterprise subtree and one writable value. Agents and
// trap listeners use ports a user may bind (the library through its
// environment variables), so that the tests need no root.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>
#include <memory>
#include <string>

#include "support/child_process.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace snmp_integration {

using test_support::ChildProcess;
using test_support::RunToEnd;

inline constexpr char kReadCommunity[] = "public";
inline constexpr char kWriteCommunity[] = "private";
inline constexpr char kSysDescr[] = "Corvane test agent";
inline constexpr char kSysName[] = "testbox";
inline constexpr char kSysLocation[] = "Lab 3";
// Enterprise subtree 1.3.6.1.4.1.99999.1: .1.0 = 42, .2.0 = "enterprise text",
// .3.0 = 7 (writable).
inline constexpr char kEnterpriseInteger[] = "1.3.6.1.4.1.99999.1.1.0";
inline constexpr char kEnterpriseText[] = "1.3.6.1.4.1.99999.1.2.0";
inline constexpr char kEnterpriseWritable[] = "1.3.6.1.4.1.99999.1.3.0";
inline constexpr char kAgentPort[] = "1161";
inline constexpr char kTrapPort[] = "1162";

// "udp:<address>:<agent port>", as net-snmp's programs take an agent.
inline std::string AgentSpec(const std::string& address) { return "udp:" + address + ":" + kAgentPort; }

// What every SNMP test runs in: net-snmp's state in the test's own folder,
// and the agent and trap ports of the tests for the library and the tools.
class SnmpTestEnvironment {
 public:
  explicit SnmpTestEnvironment(const TempDir& dir) : net_snmp_(dir) {}

 private:
  test_support::NetSnmpState net_snmp_;
  test_support::ScopedEnv agent_port_{"CORVANE_SNMP_AGENT_PORT", kAgentPort};
  test_support::ScopedEnv trap_port_{"CORVANE_SNMP_TRAP_PORT", kTrapPort};
};

// corvane-snmp of this build: it lands in the same directory as the tests.
inline std::string ToolPath() {
  const char* bin = std::getenv("CORVANE_BIN_DIR");
  const std::filesystem::path dir =
      bin != nullptr ? std::filesystem::path(bin) : std::filesystem::read_symlink("/proc/self/exe").parent_path();
  return (dir / "corvane-snmp").string();
}

class SnmpdTest : public ::testing::Test {
 protected:
  static bool IsRoot() { return geteuid() == 0; }

  // Starts snmpd on `address` and waits until it answers.
  void StartAgent(const std::string& address) {
    address_ = address;
    const std::string config = scratch_.File("snmpd.conf");
    std::ofstream(config) << "rocommunity " << kReadCommunity << " 127.0.0.0/8\n"
                          << "rwcommunity " << kWriteCommunity << " 127.0.0.0/8\n"
                          << "sysDescr " << kSysDescr << "\n"
                          << "sysName " << kSysName << "\n"
                          << "sysLocation " << kSysLocation << "\n"
                          << "sysContact nobody\n"
                          << "override ." << kEnterpriseInteger << " integer 42\n"
                          << "override ." << kEnterpriseText << " octet_str \"enterprise text\"\n"
                          << "override -rw ." << kEnterpriseWritable << " integer 7\n";
    agent_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"snmpd", "-f", "-Lo", "-C", "-c", config, "-m", "", "-M", "/dev/null",
                                 "-p", scratch_.File("snmpd.pid"), AgentSpec(address)});
    // Ready when net-snmp's own snmpget gets sysName.0 back.
    for (int attempt = 0; attempt < 50; ++attempt) {
      if (RunToEnd({"snmpget", "-v1", "-c", kReadCommunity, "-t", "0.2", "-r", "0", "-On", AgentSpec(address), "1.3.6.1.2.1.1.5.0"},
                   nullptr) == 0) {
        return;
      }
    }
    FAIL() << "snmpd did not start: " << agent_->Stdout() << agent_->Stderr();
  }

  std::string address_;
  TempDir scratch_;
  SnmpTestEnvironment environment_{scratch_};
  std::unique_ptr<ChildProcess> agent_;
};

}  // namespace snmp_integration
