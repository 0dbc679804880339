/*
 * Prepares and starts the demo: a private directory holding the port directory and a fresh
 * settings file, then the simulator child, waited on until it prints its ready line, then the
 * ordinary GUI with DemoSeams. DemoSeams writes the demo view into the profile just before
 * ViewSeams loads the views. WriteDemoView stores one search entry per simulated device and makes
 * the demo view the current one.
 */
#include "app/demo.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app_settings.h"
#include "app/corvane_app.h"
#include "app/gui_main.h"
#include "app/view_seams.h"
#include "platform/file_util.h"
#include "platform/port_dir.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "res/string_table.h"
#include "views/view_record.h"

namespace app {
namespace {

constexpr char kSimulatorName[] = "corvane-devsim";
constexpr char kReadyLine[] = "ready";
// If the simulator does not print "ready" within this time, it is stopped and RunDemo exits with
// code 1.
constexpr std::chrono::milliseconds kReadyTimeout{10000};
constexpr uint32_t kTcpIpViewType = 6;
constexpr uint32_t kViewIcon = 16;
constexpr char kDemoColumns[] =
    "System Name,IP Address,H/W Address,Port #,Port Name,Virtual Port,Product Type,Status";
// Where "search the local network" would send in the demo: a loopback
// address no one answers on, never the machine's own network.
constexpr uint32_t kDemoLocalBroadcast = 0x7F4D00FF;  // 127.77.0.255
constexpr mode_t kPrivateDir = 0700;

// The demo's start view and settings, written before the views load.
class DemoSeams : public ViewSeams {
 public:
  explicit DemoSeams(std::string port_dir) : ViewSeams(std::move(port_dir), kDemoLocalBroadcast) {}
  bool LoadViews(CCorvaneApp& app) override {
    // Written before the base class loads the views, so the view and CurrentView already name the
    // demo view when the start view is chosen.
    WriteDemoView(*app.env().profile);
    return ViewSeams::LoadViews(app);
  }
};

}  // namespace

bool IsDemo(const GlobalOptions& options) {
  return std::find(options.args.begin(), options.args.end(), kDemoFlag) != options.args.end();
}

std::string DemoDirectory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // An empty XDG_RUNTIME_DIR counts as unset. The /tmp fallback carries the user id, so uid 1000
  // gives /tmp/corvane-demo-1000 and different users get different directories.
  if (runtime && *runtime) return std::string(runtime) + "/corvane-demo";
  return "/tmp/corvane-demo-" + std::to_string(platform::CurrentUserId());
}

void WriteDemoView(platform::Profile& profile) {
  const std::string section = res::LoadText(res::kIdsViewsKey) + "\\" + kDemoViewName;
  profile.WriteProfileInt(section, res::LoadText(res::kIdsTypeValue), kTcpIpViewType);
  profile.WriteProfileInt(section, res::LoadText(res::kIdsIconsValue), kViewIcon);
  profile.WriteProfileString(section, views::kValueColumns, kDemoColumns);
  profile.WriteProfileString(section, views::kValueSort, ">IP Address");
  profile.WriteProfileInt(section, views::kValueNetSearchBuild, 0);
  profile.WriteProfileInt(section, views::kValueListBuild, 1);
  for (int i = 0; i < kDemoDevices; ++i)
    profile.WriteProfileString(section, views::SearchEntryValueName(static_cast<size_t>(i)),
                               "127.77.0." + std::to_string(i + 1));
  profile.WriteProfileString(kSectionGeneral, views::kValueCurrentView, kDemoViewName);
}

DemoSimulator::DemoSimulator(const std::string& program, const std::vector<std::string>& args)
    : child_(program, args) {
  if (child_.pid() == 0) {
    error_ = child_.error();
    return;
  }
  // kSeen returns with error_ left empty. The other two outcomes record the reason and fall
  // through to Stop, so no simulator that never got ready keeps running.
  switch (child_.WaitForOutput(kReadyLine, kReadyTimeout)) {
    case platform::ChildProgram::OutputWait::kSeen: return;
    case platform::ChildProgram::OutputWait::kTimedOut: error_ = "the simulator did not get ready"; break;
    case platform::ChildProgram::OutputWait::kEnded: error_ = "the simulator ended before it was ready"; break;
  }
  child_.Stop();
}

std::unique_ptr<StartupSeams> MakeDemoSeams(const std::string& port_dir) {
  return std::make_unique<DemoSeams>(port_dir);
}

int RunDemo(int argc, char** argv, GlobalOptions options) {
  const std::string dir = DemoDirectory();
  const std::string port_dir = dir + "/ports";
  if (!platform::MakeDirectories(port_dir, kPrivateDir)) {
    std::fprintf(stderr, "corvane: cannot use %s: %s\n", dir.c_str(), std::strerror(errno));
    return 1;
  }
  platform::RemoveStaleLinks(port_dir);
  // A fresh settings file each time: the demo starts the same way every run.
  options.settings_file = dir + "/settings.reg";
  platform::RemoveFile(options.settings_file);
  // Every "--demo" is removed; otherwise ParseCommandLine would record it as a flag named "-demo".
  options.args.erase(std::remove(options.args.begin(), options.args.end(), kDemoFlag), options.args.end());

  DemoSimulator simulator(ProgramDirectory(options.program_path) + kSimulatorName,
                          {"--demo", "--no-stdin", "--snmp-port", kDemoSnmpPort});
  // A failed start ends the demo with exit code 1 before any window opens. The message names the
  // path where the simulator was expected.
  if (simulator.pid() == 0) {
    std::fprintf(stderr, "corvane: %s (%s%s)\n", simulator.error().c_str(),
                 ProgramDirectory(options.program_path).c_str(), kSimulatorName);
    return 1;
  }
  // Set before any thread of the program reads it.
  platform::SetEnvironmentVariable(kSnmpAgentPortVariable, kDemoSnmpPort);
  return RunGui(argc, argv, options, MakeDemoSeams(port_dir));
}

}  // namespace app
