#include "app/headless.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "app/app_environment.h"
#include "app/app_port_table.h"
#include "platform/port_dir.h"
#include "platform/stop_signals.h"
#include "platform/unblocked_write.h"

namespace app {
namespace {

constexpr char kHeadless[] = "--headless";
constexpr char kPortDir[] = "--port-dir";
constexpr char kLog[] = "--log";
constexpr int kExitUsage = 2;
constexpr int kExitFailure = 1;

struct HeadlessOptions {
  std::string port_dir;
  bool log = false;
  std::string error;
};

HeadlessOptions ParseHeadless(const std::vector<std::string>& args) {
  HeadlessOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == kHeadless) continue;
    if (args[i] == kLog) {
      options.log = true;
    } else if (args[i] == kPortDir && i + 1 < args.size()) {
      options.port_dir = args[++i];
    } else {
      options.error = "unexpected argument \"" + args[i] + "\"";
    }
  }
  return options;
}

constexpr int kStandardOutput = 1;

// One log line on standard output, "COM7: text", its line breaks as the
// terminal's own; whole lines even when several ports log at once. Logging
// never holds a port: a line that cannot be written at once (nobody reads the
// output) is dropped and counted, and the next line written says how many.
void PrintLogLine(const std::string& name, const std::string& line) {
  static std::mutex output;
  static uint64_t dropped = 0;
  std::string text = name + ": ";
  for (size_t i = 0; i < line.size(); ++i) {
    if (line.compare(i, 2, "\r\n") == 0) {
      text += "\n";
      ++i;
    } else {
      text += line[i];
    }
  }
  text += "\n";
  std::lock_guard lock(output);
  if (dropped > 0) {
    const std::string notice = "corvane: " + std::to_string(dropped) + " log line(s) dropped: the output was not read\n";
    if (!platform::WriteWithoutWaiting(kStandardOutput, notice)) {
      ++dropped;
      return;
    }
    dropped = 0;
  }
  if (!platform::WriteWithoutWaiting(kStandardOutput, text)) ++dropped;
}

}  // namespace

bool IsHeadless(const GlobalOptions& options) {
  return std::find(options.args.begin(), options.args.end(), kHeadless) != options.args.end();
}

int RunHeadless(const GlobalOptions& options) {
  const HeadlessOptions headless = ParseHeadless(options.args);
  if (!headless.error.empty()) {
    std::fprintf(stderr, "corvane: %s\n\n%s", headless.error.c_str(), UsageText().c_str());
    return kExitUsage;
  }
  // Every thread started from here on inherits the mask, so the signals wait
  // for sigwait below instead of ending the process with the ports in place.
  platform::BlockStopSignals();

  AppEnvironment env = LoadAppEnvironment(options);
  LoadSettings(env);
  SetCurrentEnvironment(&env);

  const std::string port_dir = platform::ResolvePortDir(headless.port_dir);
  int error = 0;
  auto table = MakePortTable(env, port_dir, headless.log ? PortLogObserver(PrintLogLine) : nullptr, &error);
  if (!table) {
    std::fprintf(stderr, "corvane: cannot use the port directory %s: %s\n", port_dir.c_str(),
                 std::strerror(error));
    return kExitFailure;
  }
  table->RestoreAll();
  int served = 0;
  for (int n = ports::kFirstComNumber; n <= ports::kLastComNumber; ++n) {
    ports::VirtualPortDef def;
    if (table->GetDefinition(n, def) != 0) continue;
    ++served;
    std::printf("%s: %s/%s -> %s:%s%s\n", def.name.c_str(), port_dir.c_str(), def.name.c_str(),
                def.ip_address.c_str(), def.tcp_port.c_str(),
                (def.flags & ports::kPortFlagRfc2217) ? " (RFC 2217)" : "");
  }
  std::printf("corvane: serving %d virtual port(s); stop with SIGINT or SIGTERM\n", served);
  std::fflush(stdout);

  platform::WaitForStopSignal();
  table->DeleteAllPorts();
  table.reset();
  SetCurrentEnvironment(nullptr);
  return 0;
}

}  // namespace app
