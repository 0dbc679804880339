#pragma once
// `corvane --demo`: the program on simulated device servers. It starts
// `corvane-devsim --demo` (8 servers on 127.77.0.1-8, found next to the
// program) as its child, runs on a settings file and port directory of its
// own under $XDG_RUNTIME_DIR (the user's settings and ports are never
// touched), opens a start view that asks those 8 addresses only, and stops
// the simulator when it ends: at exit, on SIGINT or SIGTERM, and through the
// parent-death signal if the program crashes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/global_options.h"
#include "app/startup_seams.h"
#include "platform/child_program.h"

namespace platform {
class Profile;
}

namespace app {

inline constexpr char kDemoFlag[] = "--demo";
inline constexpr char kDemoViewName[] = "Demo Servers";
inline constexpr int kDemoDevices = 8;
// The simulator's SNMP agents answer on this port, where the demo's detail
// reads go (161 needs root).
inline constexpr char kDemoSnmpPort[] = "16161";
inline constexpr char kSnmpAgentPortVariable[] = "CORVANE_SNMP_AGENT_PORT";

bool IsDemo(const GlobalOptions& options);
// $XDG_RUNTIME_DIR/corvane-demo, else /tmp/corvane-demo-<uid>.
std::string DemoDirectory();
// The demo's start view: the 8 simulated servers asked one by one, no broadcast.
void WriteDemoView(platform::Profile& profile);

// The simulator as a child process, stopped and reaped with this object.
class DemoSimulator {
 public:
  // Starts `program` with `args` and waits until it says it is ready.
  // pid() is 0 and error() says why when it failed.
  DemoSimulator(const std::string& program, const std::vector<std::string>& args);
  int32_t pid() const { return child_.pid(); }
  const std::string& error() const { return error_; }

 private:
  platform::ChildProgram child_;
  std::string error_;
};

// The demo's start-up steps: ViewSeams on `port_dir` whose "local network"
// is a loopback address, with the demo view written before the views load.
std::unique_ptr<StartupSeams> MakeDemoSeams(const std::string& port_dir);

// Runs the GUI as a demo; returns the exit code.
int RunDemo(int argc, char** argv, GlobalOptions options);

}  // namespace app
