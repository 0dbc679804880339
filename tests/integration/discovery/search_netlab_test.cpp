// 200 simulated devices on a netlab LAN: the real limited broadcast, a
// directed broadcast and the multicast each list every device once, within
// the bounded passes; a device reached by the broadcast and by its address is
// listed once. Needs root (network namespaces); skipped otherwise.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <map>

#include "devsim_process.h"
#include "discovery/discovery_search.h"
#include "netlab_path.h"

using namespace discovery;

namespace {

constexpr int kDevices = 200;

std::map<std::string, int> Search(const SearchPlan& plan, int* passes) {
  platform::QueueTarget window;
  SearchSettings settings;  // the default destination: 255.255.255.255, inside the netlab only
  settings.broadcast_wait_ms = 500;
  DiscoverySearch search(&window, settings);
  std::map<std::string, int> posted;
  EXPECT_TRUE(search.StartSearch(plan));
  while (auto m = window.Take(std::chrono::seconds(60))) {
    if (m->message == kMsgDeviceFound || m->message == kMsgQueryResult) {
      std::unique_ptr<devices::DeviceRecord> r(reinterpret_cast<devices::DeviceRecord*>(m->wParam));
      ++posted[r->hw_address];
    }
    if (m->message == kMsgSearchPass) *passes = std::max(*passes, static_cast<int>(m->wParam));
    if (m->message == kMsgSearchEnded) break;
  }
  return posted;
}

void RunInsideNetlab() {
  DevsimProcess sim({"--devices", std::to_string(kDevices), "--first-address", "10.77.0.10", "--mask", "255.255.255.0"},
                    {"ip", "netns", "exec", std::getenv("NETLAB_LAN_NS")});
  ASSERT_TRUE(sim.Ready());
  struct Case {
    const char* why;
    SearchPlan plan;
  } cases[] = {
      {"limited broadcast", {true, false, {}, false}},
      {"directed broadcast", {false, true, {"10.77.0.255<DB>"}, false}},
      {"multicast", {false, true, {"Multicast<4>"}, false}},
      {"broadcast and one address", {true, true, {"10.77.0.10"}, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    int passes = 0;
    const auto posted = Search(c.plan, &passes);
    EXPECT_EQ(posted.size(), static_cast<size_t>(kDevices));
    for (const auto& [hw, times] : posted) EXPECT_EQ(times, 1) << hw;
    EXPECT_LE(passes, 10);
  }
}

TEST(SearchNetlabTest, TwoHundredDevicesListedOnceByEveryForm) {
  if (InsideNetlab()) return RunInsideNetlab();
  if (const std::string why = NetlabUnavailable(); !why.empty()) GTEST_SKIP() << why;
  EXPECT_TRUE(RunSelfInNetlab(kDevices, "SearchNetlabTest.TwoHundredDevicesListedOnceByEveryForm")) << "the run inside the netlab failed (see its output)";
}

}  // namespace
