// How long a search takes when it reads every device's details over SNMP:
// 200 simulated devices on loopback (127.83.0.0/23, SNMP on port 161: run as
// root), first all answering, then with every second one silent on SNMP.
// Each run is compared with the same search without details. Printed: when
// the last device was listed (devices are listed as they are heard, details
// or not), when the last details came, and when the search ended.
//
//   cmake --build build --target discovery_details && sudo build/bin/discovery_details [DEVICES] [GET_TIMEOUT]
//
// Targets: the details of 200 devices are read within 2 s; with half of them
// silent the search with details ends within one GetTimeout with its retries
// plus 2 s.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "devsim_process.h"
#include "discovery/discovery_search.h"
#include "discovery/snmp_details.h"
#include "snmp/handles.h"

namespace {

constexpr uint16_t kPort = 4307;
constexpr uint32_t kBroadcast = 0x7F5301FF;  // 127.83.1.255
constexpr uint32_t kBroadcastWaitMs = 500;

struct Run {
  double seconds = 0;        // until the search ended
  double last_listed = 0;    // until the last device was posted
  double last_details = 0;   // until the last details were posted
  size_t devices = 0;
  size_t with_details = 0;
};

Run Search(bool details, uint32_t get_timeout) {
  platform::QueueTarget window;
  discovery::SearchSettings settings;
  settings.port = kPort;
  settings.broadcast_wait_ms = kBroadcastWaitMs;
  settings.local_broadcast = kBroadcast;
  discovery::DiscoverySearch search(&window, settings);
  search.SetDetailReader(discovery::MakeSnmpDetailReader(get_timeout, nullptr));
  discovery::SearchPlan plan;
  plan.needs_details = details;
  Run run;
  const auto start = std::chrono::steady_clock::now();
  auto since_start = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  search.StartSearch(plan);
  while (auto m = window.Take(std::chrono::minutes(5))) {
    if (m->message == discovery::kMsgDeviceFound) {
      delete reinterpret_cast<devices::DeviceRecord*>(m->wParam);
      ++run.devices;
      run.last_listed = since_start();
    }
    if (m->message == discovery::kMsgDeviceDetails) {
      std::unique_ptr<devices::DetailUpdate> update(reinterpret_cast<devices::DetailUpdate*>(m->wParam));
      if (!update->firmware.empty()) ++run.with_details;
      run.last_details = since_start();
    }
    if (m->message == discovery::kMsgSearchEnded) break;
  }
  run.seconds = since_start();
  return run;
}

// The time the details took: from the end of the same search without them.
void Measure(const char* title, int devices, uint32_t get_timeout, const std::vector<std::string>& faults,
             double limit_s) {
  std::vector<std::string> args{"--devices", std::to_string(devices), "--first-address", "127.83.0.1", "--mask",
                                "255.255.254.0", "--discovery-port", std::to_string(kPort)};
  for (const std::string& fault : faults) {
    args.push_back("--fault");
    args.push_back(fault);
  }
  DevsimProcess sim(args);
  if (!sim.Ready()) {
    std::printf("%s: the simulator did not start\n", title);
    return;
  }
  const Run plain = Search(false, get_timeout);
  const Run detailed = Search(true, get_timeout);
  std::printf("%s: %zu devices; search without details %.2f s\n", title, plain.devices, plain.seconds);
  std::printf("  with details: all %zu listed after %.3f s, %zu devices' details by %.2f s, search ended %.2f s\n",
              detailed.devices, detailed.last_listed, detailed.with_details, detailed.last_details, detailed.seconds);
  const double added = detailed.seconds - plain.seconds;
  std::printf("  details add %.2f s (target at most %.2f s): %s\n", added, limit_s,
              added <= limit_s ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  if (geteuid() != 0) {
    std::printf("run as root: the simulated agents listen on port 161\n");
    return 1;
  }
  const int devices = argc > 1 ? std::atoi(argv[1]) : 200;
  const uint32_t get_timeout = argc > 2 ? static_cast<uint32_t>(std::atoi(argv[2])) : 500;
  snmp::Library library;
  std::printf("GetTimeout %.1f s, 2 retries: a silent device costs %.1f s\n", get_timeout / 100.0,
              3 * get_timeout / 100.0);
  constexpr double kMarginS = 2.0;
  Measure("all answer", devices, get_timeout, {}, kMarginS);
  std::vector<std::string> silent;
  for (int i = 2; i <= devices; i += 2) silent.push_back("snmp dev" + std::to_string(i) + " silent on");
  Measure("every second one silent", devices, get_timeout, silent, 3 * get_timeout / 100.0 + kMarginS);
  return 0;
}
