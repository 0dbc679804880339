// A search that reads device details over SNMP, against simulated devices
// whose agents answer on port 161 of their loopback addresses (root only).
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <thread>

#include <cstdio>

#include "devsim_process.h"
#include "support/temp_dir.h"
#include "discovery/discovery_search.h"
#include "discovery/snmp_details.h"
#include "snmp/handles.h"

using namespace discovery;

namespace {

// The discovery port the simulator is started on here, and the port the search is set to use.
constexpr uint16_t kPort = 4306;
// 20 hundredths means 0.2 s per SNMP get attempt, which keeps the silent devices from stretching
// the search.
constexpr uint32_t kGetTimeout = 20;  // hundredths of a second

struct Found {
  std::map<std::string, std::unique_ptr<devices::DeviceRecord>> by_ip;
  size_t updates = 0;
  size_t listed_before_first_update = 0;
  bool ended = false;
};

// Runs one search that needs details, and drains the window queue until the search-ended message,
// or until 30 s pass with no message (ended then stays false).
Found Search(DiscoverySearch& search, platform::QueueTarget& window, uint32_t broadcast) {
  search.settings().local_broadcast = broadcast;
  Found found;
  SearchPlan plan;
  plan.needs_details = true;
  EXPECT_TRUE(search.StartSearch(plan));
  while (auto m = window.Take(std::chrono::seconds(30))) {
    if (m->message == kMsgDeviceFound) {
      // The message's wParam carries an owned record; it is taken into a unique_ptr. A second
      // record with the same IP replaces the first.
      std::unique_ptr<devices::DeviceRecord> r(reinterpret_cast<devices::DeviceRecord*>(m->wParam));
      found.by_ip[r->ip_address] = std::move(r);
    }
    if (m->message == kMsgDeviceDetails) {
      std::unique_ptr<devices::DetailUpdate> update(reinterpret_cast<devices::DetailUpdate*>(m->wParam));
      // The count of listed devices is taken as the first update arrives, to check that listing
      // finishes before details start.
      if (found.updates++ == 0) found.listed_before_first_update = found.by_ip.size();
      // Updates are matched to records by hardware address, not by IP, by scanning every record.
      for (auto& [ip, record] : found.by_ip)
        if (record->hw_address == update->hw_address) devices::ApplyDetails(*update, *record);
    }
    if (m->message == kMsgSearchEnded) {
      found.ended = true;
      break;
    }
  }
  return found;
}

class DetailsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp skips the whole test body, because the agents bind the privileged port
    // 161.
    if (geteuid() != 0) GTEST_SKIP() << "agents on port 161 need root";
  }
  snmp::Library library_;
  platform::QueueTarget window_;
};

TEST_F(DetailsTest, EveryDeviceGetsItsDetailsAndSilentOnesStayEmpty) {
  // dev2 and dev4 say nothing over SNMP; the others answer.
  DevsimProcess sim({"--devices", "6", "--first-address", "127.82.100.1", "--discovery-port", std::to_string(kPort),
                     "--fault", "snmp dev2 silent on", "--fault", "snmp dev4 silent on"});
  ASSERT_TRUE(sim.Ready());
  SearchSettings settings;
  settings.port = kPort;
  settings.broadcast_wait_ms = 300;
  DiscoverySearch search(&window_, settings);
  search.SetDetailReader(MakeSnmpDetailReader(kGetTimeout, nullptr));
  Found found = Search(search, window_, 0x7F5264FF);  // 127.82.100.255
  ASSERT_TRUE(found.ended);
  ASSERT_EQ(found.by_ip.size(), 6u);
  // Every device is listed before any details come; only the four that
  // answer SNMP get an update.
  EXPECT_EQ(found.listed_before_first_update, 6u);
  EXPECT_EQ(found.updates, 4u);
  // Generated device i (from 0): firmware "V<4 + i % 3>.2<i>", location
  // "Floor <1 + i % 5>", 1 + i % 4 ports with "Printer p" and "Text p".
  const devices::DeviceRecord& first = *found.by_ip["127.82.100.1"];
  EXPECT_EQ(first.firmware, "V4.20");
  EXPECT_EQ(first.location, "Floor 1");
  const devices::DeviceRecord& third = *found.by_ip["127.82.100.3"];
  // Worked from the rule above, i = 2 gives "V6.22" and 1 + 2 % 4 = 3 ports, whose third (index 2)
  // is "Printer 3" and "Text 3".
  EXPECT_EQ(third.firmware, "V6.22");
  ASSERT_EQ(third.port_count, 3);
  EXPECT_EQ(third.ports[2].printer_id, "Printer 3");
  EXPECT_EQ(third.ports[2].second_text, "Text 3");
  for (const char* silent : {"127.82.100.2", "127.82.100.4"}) {
    EXPECT_TRUE(found.by_ip[silent]->firmware.empty()) << silent;
    EXPECT_TRUE(found.by_ip[silent]->location.empty()) << silent;
  }
}

TEST_F(DetailsTest, ACancelDuringTheDetailsEndsTheSearch) {
  DevsimProcess sim({"--devices", "3", "--first-address", "127.82.101.1", "--discovery-port", std::to_string(kPort),
                     "--fault", "snmp dev1 silent on"});
  ASSERT_TRUE(sim.Ready());
  SearchSettings settings;
  settings.port = kPort;
  settings.broadcast_wait_ms = 200;
  DiscoverySearch search(&window_, settings);
  // A long time-out (10 s per attempt): only the cancel can end the read
  // early. The cancel comes once the read is under way.
  const auto reader = MakeSnmpDetailReader(1000, nullptr);
  search.SetDetailReader([&](const std::vector<devices::DeviceRecord>& devices, SearchWait& wait,
                             const DiscoverySearch::DetailsArrived& arrived) {
    // The cancel runs on another thread 300 ms after the read starts; join waits for that thread
    // after the reader returns.
    std::thread cancel([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      wait.Cancel();
    });
    reader(devices, wait, arrived);
    cancel.join();
  });
  const auto start = std::chrono::steady_clock::now();
  Found found = Search(search, window_, 0x7F5265FF);
  EXPECT_TRUE(found.ended);
  EXPECT_EQ(found.by_ip.size(), 3u);
  // Finishing well inside 5 s, against 10 s per attempt, shows that the cancel cut the read short.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(DetailsTest, DiscoverCommandPrintsTheDetailsAsJson) {
  DevsimProcess sim({"--devices", "2", "--first-address", "127.82.102.1", "--discovery-port", std::to_string(kPort)});
  ASSERT_TRUE(sim.Ready());
  TempDir home;  // settings of its own
  // XDG_CONFIG_HOME and HOME both point at the fresh directory, so no saved settings of the user
  // reach the command; its standard error is discarded.
  const std::string command = "XDG_CONFIG_HOME=" + home.path() + " HOME=" + home.path() + " " + CORVANE_BINARY +
                              " discover --details --json --local --broadcast 127.82.102.255 --port " +
                              std::to_string(kPort) + " --timeout 300 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  // pclose returns the wait status, which is 0 only when the command exited with status 0.
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_NE(out.find("\"ip\":\"127.82.102.1\",\"mask\""), std::string::npos) << out;
  EXPECT_NE(out.find("\"firmware\":\"V4.20\",\"location\":\"Floor 1\""), std::string::npos) << out;
  EXPECT_NE(out.find("\"printer_id\":\"Printer 1\",\"port_text\":\"Text 1\""), std::string::npos) << out;
  // Device i = 1 gives "V5.21" and "Floor 2", by the firmware and location rule stated in the
  // first test.
  EXPECT_NE(out.find("\"firmware\":\"V5.21\",\"location\":\"Floor 2\""), std::string::npos) << out;
}

}  // namespace
