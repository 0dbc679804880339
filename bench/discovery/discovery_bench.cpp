// One discovery search of the local network, timed: from the start until the
// first device, until every expected device is listed, and until the search
// ends (with the time after the last new device). With `details` the search
// also reads every device's details over SNMP (GetTimeout 5 s), and the
// number of devices with details and the time of the last one are printed.
// Run it inside a netlab through bench/discovery/run.sh: it sends the
// limited broadcast.
//
//   discovery_bench DEVICES [WAIT_MS] [details]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "discovery/discovery_search.h"
#include "discovery/snmp_details.h"
#include "snmp/handles.h"

namespace {

constexpr uint32_t kGetTimeout = 500;  // hundredths of a second, the default

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !std::getenv("NETLAB_NAME")) {
    std::fprintf(stderr, "usage: discovery_bench DEVICES [WAIT_MS] [details] (inside a netlab: bench/discovery/run.sh)\n");
    return 2;
  }
  const size_t expected = std::strtoul(argv[1], nullptr, 10);
  discovery::SearchSettings settings;
  settings.broadcast_wait_ms = argc > 2 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 3000;
  const bool details = argc > 3 && std::string(argv[3]) == "details";
  snmp::Library library;
  platform::QueueTarget window;
  discovery::DiscoverySearch search(&window, settings);
  search.SetDetailReader(discovery::MakeSnmpDetailReader(kGetTimeout, nullptr));
  using Clock = std::chrono::steady_clock;
  const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  const auto start = Clock::now();
  Clock::time_point first{}, all{}, last_new{}, last_details{};
  std::set<std::string> heard;
  size_t with_details = 0;
  int passes = 0;
  search.StartSearch({true, false, {}, details});
  while (auto m = window.Take(std::chrono::seconds(120))) {
    if (m->message == discovery::kMsgDeviceFound) {
      std::unique_ptr<devices::DeviceRecord> r(reinterpret_cast<devices::DeviceRecord*>(m->wParam));
      const auto now = Clock::now();
      if (heard.empty()) first = now;
      if (heard.insert(r->hw_address).second) last_new = now;
      if (heard.size() == expected) all = now;
    }
    if (m->message == discovery::kMsgDeviceDetails) {
      delete reinterpret_cast<devices::DetailUpdate*>(m->wParam);
      ++with_details;
      last_details = Clock::now();
    }
    if (m->message == discovery::kMsgSearchPass) passes = static_cast<int>(m->wParam);
    if (m->message == discovery::kMsgSearchEnded) break;
  }
  const auto end = Clock::now();
  std::printf("%4zu devices: %zu listed; first %.1f ms, all listed %s ms, search ended %.0f ms "
              "(%.0f ms = %.2f waits after the last new device), %d passes\n",
              expected, heard.size(), ms(first - start),
              heard.size() >= expected ? std::to_string(ms(all - start)).substr(0, 6).c_str() : "never",
              ms(end - start), ms(end - last_new), ms(end - last_new) / settings.broadcast_wait_ms, passes);
  if (details)
    std::printf("      with details: %zu devices' details, the last %.0f ms after the start\n", with_details,
                with_details ? ms(last_details - start) : 0.0);
  return heard.size() == expected ? 0 : 1;
}
