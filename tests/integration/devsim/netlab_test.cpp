// 200 simulated devices on a netlab LAN: a client that repeats the request
// with the tails it heard until a pass brings nothing new hears every device
// exactly once per pass, by limited broadcast, directed broadcast and
// multicast. Needs root (network namespaces); skipped otherwise.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <set>

#include "devsim_process.h"
#include "netlab_path.h"
#include "udp_client.h"

namespace {

constexpr uint16_t kDiscoveryPort = 4201;
constexpr std::size_t kDevices = 200;
constexpr std::size_t kExclusionLimit = 179;  // the most tails a client lists

// Passes until one brings nothing new; checks that within a pass nobody
// answers twice and nobody listed answers. Returns the tails heard.
std::set<uint32_t> Search(UdpClient& client, const std::string& destination, std::set<uint32_t> heard = {}) {
  for (int pass = 0; pass < 50; ++pass) {
    std::vector<uint32_t> listed(heard.begin(), heard.end());
    client.Send(destination, kDiscoveryPort, DiscoverRequest(listed));
    std::map<uint32_t, int> thisPass;
    for (const Heard& h : client.Collect()) {
      EXPECT_EQ(h.from, ReplyAddress(h.reply));
      EXPECT_EQ(heard.count(h.Tail()), 0u) << "a listed device answered";
      EXPECT_EQ(++thisPass[h.Tail()], 1) << "a device answered twice in one pass";
    }
    if (thisPass.empty()) break;
    for (const auto& [tail, count] : thisPass) heard.insert(tail);
  }
  return heard;
}

void RunInsideNetlab() {
  DevsimProcess sim({"--devices", std::to_string(kDevices), "--first-address", "10.77.0.10", "--mask", "255.255.255.0"},
                    {"ip", "netns", "exec", std::getenv("NETLAB_LAN_NS")});
  ASSERT_TRUE(sim.Ready());
  UdpClient client;
  client.SetMulticastTtl(16);
  for (std::string destination : {"255.255.255.255", "10.77.0.255", "224.0.1.55"}) {
    SCOPED_TRACE(destination);
    EXPECT_EQ(Search(client, destination).size(), kDevices);
  }

  // A client's list holds at most 179 tails: the devices left off answer.
  std::set<uint32_t> all = Search(client, "255.255.255.255");
  std::vector<uint32_t> listed(all.begin(), all.end());
  listed.resize(kExclusionLimit);
  client.Send("255.255.255.255", kDiscoveryPort, DiscoverRequest(listed));
  EXPECT_EQ(client.Collect().size(), kDevices - kExclusionLimit);

  // With half the replies lost, later passes pick up the rest; whatever the
  // passes missed answers the next request that lists the others.
  ASSERT_EQ(sim.Command("drop 50"), "ok\n");
  std::set<uint32_t> lossy = Search(client, "10.77.0.255");
  ASSERT_EQ(sim.Command("drop 0"), "ok\n");
  EXPECT_EQ(Search(client, "10.77.0.255", lossy).size(), kDevices);
}

TEST(DevsimNetlab, TwoHundredDevicesHeardOncePerPass) {
  if (InsideNetlab()) return RunInsideNetlab();
  if (const std::string why = NetlabUnavailable(); !why.empty()) GTEST_SKIP() << why;
  EXPECT_TRUE(RunSelfInNetlab(kDevices, "DevsimNetlab.TwoHundredDevicesHeardOncePerPass")) << "the run inside the netlab failed (see its output)";
}

}  // namespace
