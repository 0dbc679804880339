#include "app/demo.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "platform/profile.h"
#include "res/string_table.h"
#include "views/view_record.h"

namespace app {
namespace {

constexpr char kSimulatorName[] = "corvane-devsim";
constexpr char kReadyLine[] = "ready";
constexpr int kReadyTimeoutMs = 10000;
constexpr int kStopTimeoutMs = 3000;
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
    WriteDemoView(*app.env().profile);
    return ViewSeams::LoadViews(app);
  }
};

bool WaitForReady(int fd, std::string& error) {
  std::string seen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadyTimeoutMs);
  while (seen.find(kReadyLine) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
      error = "the simulator did not get ready";
      return false;
    }
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      error = "the simulator ended before it was ready";
      return false;
    }
    seen.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

bool IsDemo(const GlobalOptions& options) {
  return std::find(options.args.begin(), options.args.end(), kDemoFlag) != options.args.end();
}

std::string DemoDirectory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return std::string(runtime) + "/corvane-demo";
  return "/tmp/corvane-demo-" + std::to_string(::getuid());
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

DemoSimulator::DemoSimulator(const std::string& program, const std::vector<std::string>& args) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    error_ = std::strerror(errno);
    return;
  }
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    error_ = std::strerror(errno);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    return;
  }
  if (pid == 0) {
    // Ends with the program, even when the program dies without cleaning up.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(1);
    ::dup2(pipe_fds[1], STDOUT_FILENO);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  pid_ = pid;
  output_ = pipe_fds[0];
  if (!WaitForReady(output_, error_)) Stop();
}

DemoSimulator::~DemoSimulator() { Stop(); }

void DemoSimulator::Stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopTimeoutMs);
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      ::usleep(10000);
    }
    pid_ = 0;
  }
  if (output_ >= 0) ::close(output_);
  output_ = -1;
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
  ::unlink(options.settings_file.c_str());
  options.args.erase(std::remove(options.args.begin(), options.args.end(), kDemoFlag), options.args.end());

  DemoSimulator simulator(ProgramDirectory(options.program_path) + kSimulatorName,
                          {"--demo", "--no-stdin", "--snmp-port", kDemoSnmpPort});
  if (simulator.pid() == 0) {
    std::fprintf(stderr, "corvane: %s (%s%s)\n", simulator.error().c_str(),
                 ProgramDirectory(options.program_path).c_str(), kSimulatorName);
    return 1;
  }
  // Set before any thread of the program reads it.
  ::setenv(kSnmpAgentPortVariable, kDemoSnmpPort, 1);
  return RunGui(argc, argv, options, MakeDemoSeams(port_dir));
}

}  // namespace app
