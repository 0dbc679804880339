// bench/devicelist: the device list's rebuild and sort on 1,000 devices with
// 6 ports each in per-port mode (6,000 rows), through the real model and
// view (offscreen). Prints the median of 20 runs of each.
//
//   QT_QPA_PLATFORM=offscreen build/bin/devicelist
#include <QApplication>
#include <QHeaderView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/profile.h"
#include "platform/registry.h"
#include "ui/device_list_model.h"
#include "ui/device_list_view.h"
#include "views/view_manager.h"

namespace {

constexpr int kDevices = 1000;
constexpr int kRuns = 20;

double MedianMs(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

template <typename Work>
double Time(Work work) {
  std::vector<double> samples;
  for (int i = 0; i < kRuns; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return MedianMs(samples);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const std::string settings = (std::filesystem::temp_directory_path() / "corvane-bench-devicelist.reg").string();
  std::filesystem::remove(settings);
  platform::Registry registry(settings);
  platform::Profile profile(registry, "Software\\Kestrune\\Corvane");
  const std::string view = "Views\\Bench";
  profile.WriteProfileInt(view, "Type", 6);
  profile.WriteProfileInt(view, "Icons", 16);
  profile.WriteProfileString(view, "Columns", "System Name,IP Address,H/W Address,Port #,Port Name,Virtual Port,Status");
  profile.WriteProfileString(view, "Sort", ">IP Address");
  views::ViewManager manager(profile, nullptr, nullptr);
  manager.LoadTree();
  manager.OpenView(manager.FindNode("Bench"), false, false);

  devices::DeviceTable table;
  for (int d = 0; d < kDevices; ++d) {
    auto record = std::make_unique<devices::DeviceRecord>();
    record->system_name = "Server-" + std::to_string((d * 7919) % kDevices);
    record->ip_address = "10." + std::to_string(d / 250) + "." + std::to_string(d % 250) + ".1";
    char hw[13];
    std::snprintf(hw, sizeof hw, "02C0DE%06X", d);
    record->hw_address = hw;
    record->port_count = 6;
    for (int p = 0; p < 6; ++p) record->ports[static_cast<size_t>(p)].name = "Port" + std::to_string(p + 1);
    record->has_reply = true;
    table.Add(std::move(record));
  }
  DeviceListModel model;
  DeviceListView list(&model);
  list.SetViewRecord(&manager.record());
  list.resize(900, 600);
  list.show();
  model.SetSource(&table, &manager.record());
  std::printf("rows: %d\n", model.rowCount());
  std::printf("rebuild (filter, sort, model reset): %.2f ms median of %d (target <= 50 ms)\n",
              Time([&] { model.Rebuild(); }), kRuns);
  int section = 0;
  std::printf("sort by a header click: %.2f ms median of %d (target <= 20 ms)\n",
              Time([&] { list.SortBySection(section++ % 3); }), kRuns);
  std::filesystem::remove(settings);
  return 0;
}
