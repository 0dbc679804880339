// corvane-devsim: simulated network serial device servers for tests and the
// demo. See docs/devsim.md.

#include <signal.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "control_channel.h"
#include "device_config.h"
#include "net_util.h"
#include "simulator.h"

namespace {

// Printed by --help and -h, which then exit with status 0.
constexpr const char* kHelp = R"(usage: corvane-devsim (--demo | --config FILE | --devices N) [options]
  --demo                 8 varied devices on 127.77.0.1-8
  --config FILE          devices from a configuration file
  --devices N            N generated devices from --first-address
  --first-address A      first generated address (default 127.77.1.1)
  --mask M               subnet mask of generated devices (default 255.255.255.0)
  --discovery-port P     UDP discovery port (default 4201)
  --snmp-port P          UDP SNMP port (default 161)
  --raw-base P           TCP port of serial port 0, raw (default 9100)
  --rfc2217-base P       TCP port of serial port 0, RFC 2217 (default 9200)
  --pty-dir DIR          serial lines are pseudo-terminals DIR/<device>-<port>
  --control-socket PATH  control commands on a UNIX stream socket
  --no-stdin             do not read control commands from standard input
  --reset-silence MS     how long a device stays silent after an SNMP reset (3000)
  --oid-root OID         the vendor subtree of the SNMP variables
  --seed N               seed of the reply-drop fault
  --fault COMMAND        run a control command at start (repeatable)
)";

constexpr uint32_t kDefaultFirst = 0x7F4D0101;  // 127.77.1.1
constexpr uint32_t kDefaultMask = 0xFFFFFF00;
constexpr const char* kDefaultOidRoot = "1.3.6.1.4.1.32473";

struct Arguments {
  std::string config;
  // -1 means --devices was not given; 0 is a valid count.
  long devices = -1;
  bool demo = false;
  uint32_t first = kDefaultFirst;
  uint32_t mask = kDefaultMask;
  std::string controlSocket;
  bool readStdin = true;
  std::vector<std::string> faults;
  devsim::SimOptions options;
};

// Every command-line and start-up error exits with status 2.
[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "corvane-devsim: %s\n", why.c_str());
  std::exit(2);
}

uint16_t PortNumber(const std::string& text) {
  // Text that is not a number reads as 0 and is rejected; characters after the digits are ignored,
  // so 9100x gives 9100.
  unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
  if (value == 0 || value > 65535) Fail("bad port number " + text);
  return static_cast<uint16_t>(value);
}

uint32_t Address(const std::string& text) {
  uint32_t address = 0;
  if (!devsim::ParseAddress(text, address)) Fail("bad address " + text);
  return address;
}

Arguments Parse(int argc, char** argv) {
  Arguments a;
  a.options.oidRoot = kDefaultOidRoot;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Consumes the next argument, so the loop skips past the option's value.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Fail(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      std::exit(0);
    } else if (arg == "--demo") a.demo = true;
    else if (arg == "--config") a.config = value();
    else if (arg == "--devices") a.devices = std::strtol(value().c_str(), nullptr, 10);
    else if (arg == "--first-address") a.first = Address(value());
    else if (arg == "--mask") a.mask = Address(value());
    else if (arg == "--discovery-port") a.options.ports.discovery = PortNumber(value());
    else if (arg == "--snmp-port") a.options.ports.snmp = PortNumber(value());
    else if (arg == "--raw-base") a.options.ports.rawBase = PortNumber(value());
    else if (arg == "--rfc2217-base") a.options.ports.rfc2217Base = PortNumber(value());
    else if (arg == "--pty-dir") a.options.ports.ptyDir = value();
    else if (arg == "--control-socket") a.controlSocket = value();
    else if (arg == "--no-stdin") a.readStdin = false;
    else if (arg == "--reset-silence") a.options.resetSilence = std::chrono::milliseconds(std::stol(value()));
    else if (arg == "--oid-root") a.options.oidRoot = value();
    else if (arg == "--seed") a.options.seed = static_cast<uint32_t>(std::stoul(value()));
    else if (arg == "--fault") a.faults.push_back(value());
    else Fail("unknown option " + arg + " (see --help)");
  }
  // Each test adds 0 or 1, so the sum is 1 only when exactly one source is chosen; --devices 0
  // counts as chosen.
  if (a.demo + !a.config.empty() + (a.devices >= 0) != 1) Fail("give exactly one of --demo, --config, --devices");
  if (a.devices > 4000) Fail("--devices: at most 4000");
  return a;
}

std::vector<devsim::SimDevice> LoadDevices(const Arguments& a) {
  if (a.demo) return devsim::DemoDevices();
  if (a.devices >= 0) return devsim::GenerateDevices(static_cast<std::size_t>(a.devices), a.first, a.mask);
  std::ifstream file(a.config);
  if (!file) Fail("cannot read " + a.config);
  std::stringstream text;
  text << file.rdbuf();
  // The parser's "line N: reason" gets the file name put in front of it.
  auto result = devsim::ParseDeviceConfig(text.str());
  if (!result.error.empty()) Fail(a.config + ": " + result.error);
  return result.devices;
}

// Every device has a few sockets per serial port; 200 devices need more
// descriptors than the usual soft limit.
void RaiseDescriptorLimit() {
  rlimit limit{};
  // Raises the soft limit to the hard limit. If this fails, the error is ignored and the usual
  // limit stays.
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args = Parse(argc, argv);
  args.options.privateNetwork = devsim::InPrivateNetworkNamespace();
  RaiseDescriptorLimit();
  // A peer that closes a TCP connection during a write then gives an error return instead of
  // ending the process.
  signal(SIGPIPE, SIG_IGN);
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Blocked so that SIGINT and SIGTERM arrive only through the signalfd, letting Run stop normally
  // and main return.
  sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
  int signals = signalfd(-1, &stopSignals, SFD_CLOEXEC);

  platform::EventLoop loop;
  std::vector<devsim::SimDevice> devices = LoadDevices(args);
  // Counted before the vector is moved into the simulator.
  std::size_t count = devices.size();
  devsim::Simulator simulator(loop, args.options, std::move(devices));
  std::string error = simulator.Start();
  if (!error.empty()) Fail(error);
  // Fault commands run only after Start succeeds; an answer that begins with "error" aborts
  // start-up.
  for (const std::string& fault : args.faults) {
    std::string answer = simulator.Execute(fault);
    if (answer.rfind("error", 0) == 0) Fail("--fault " + fault + ": " + answer);
  }

  devsim::ControlChannel control(loop, [&](const std::string& line) {
    std::string answer = simulator.Execute(line);
    // Stop only clears the running flag, so the loop ends after the current batch of events.
    if (simulator.QuitRequested()) loop.Stop();
    return answer;
  });
  if (args.readStdin) control.WatchStdin();
  if (!args.controlSocket.empty()) {
    error = control.Listen(args.controlSocket);
    if (!error.empty()) Fail(error);
  }
  loop.Watch(signals, platform::kEventIn, [&](uint32_t) { loop.Stop(); });
  // Flushed because a piped stdout is fully buffered, and a process waiting for this line would
  // otherwise not see it.
  std::printf("ready %zu devices\n", count);
  std::fflush(stdout);
  loop.Run();
  return 0;
}
