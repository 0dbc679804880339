// bench/devicelist: the device list's rebuild and sort on 1,000 devices with
// 6 ports each in per-port mode (6,000 rows), through the real model and
// view (offscreen), the median of 20 runs of each; then the real main window
// searching 400 simulated devices on loopback (127.79.1.1 up, port 14201),
// with the longest time its event loop did not turn while the rows arrived.
// The view shows port columns, so the search reads every device's details
// over SNMP (the simulator's agents on port 16179) after listing them.
//
//   QT_QPA_PLATFORM=offscreen build/bin/devicelist
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/app_settings.h"
#include "app/corvane_app.h"
#include "app/demo.h"
#include "app/view_seams.h"
#include "frame/frame_commands.h"
#include "frame/main_frame.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "res/string_table.h"
#include "ui/device_list_model.h"
#include "ui/device_list_view.h"
#include "views/view_manager.h"

namespace {

// Sizes of the two measurements: kDevices and kRuns drive the model timings, and kSearchDevices
// sets the simulator's device count; the search and SNMP ports are given to the simulator and to
// the program alike.
constexpr int kDevices = 1000;
constexpr int kRuns = 20;
constexpr int kSearchDevices = 400;
constexpr uint16_t kSearchPort = 14201;
constexpr char kSnmpPort[] = "16179";
constexpr uint32_t kSearchBroadcast = 0x7F4FFFFF;  // 127.79.255.255: loopback only
// The turn handler quits the loop once this many milliseconds have passed, so the benchmark ends
// even when the search never starts or never finishes.
constexpr int kSearchLimitMs = 60000;

// Takes the samples by value because it sorts them; with kRuns = 20 it returns element 10, the
// upper of the two middle values, not their average.
double MedianMs(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

// Runs work kRuns times back to back and times each call on its own in milliseconds; any state one
// call leaves behind carries into the next.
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

// The main window's view for the search: the local network, which in this
// benchmark is the simulator's loopback subnet.
class SearchSeams : public app::ViewSeams {
 public:
  // Passing the loopback broadcast to the base makes the main window's local-network view search
  // only the simulator's subnet.
  explicit SearchSeams(std::string port_dir) : ViewSeams(std::move(port_dir), kSearchBroadcast) {}
  // Writes a Bench view into the program's profile: the same type, icons and port columns as
  // main's view, net-search build on and list build off. It also makes Bench the current view and
  // sets the discovery port to the simulator's; all of this is written before ViewSeams::LoadViews
  // reads the views.
  bool LoadViews(CCorvaneApp& app) override {
    platform::Profile& profile = *app.env().profile;
    const std::string view = res::LoadText(res::kIdsViewsKey) + "\\Bench";
    profile.WriteProfileInt(view, res::LoadText(res::kIdsTypeValue), 6);
    profile.WriteProfileInt(view, res::LoadText(res::kIdsIconsValue), 16);
    profile.WriteProfileString(view, views::kValueColumns,
                               "System Name,IP Address,H/W Address,Port #,Port Name,Virtual Port,Status");
    profile.WriteProfileInt(view, views::kValueNetSearchBuild, 1);
    profile.WriteProfileInt(view, views::kValueListBuild, 0);
    profile.WriteProfileString(app::kSectionGeneral, views::kValueCurrentView, "Bench");
    profile.WriteProfileInt(app::kSectionAccessIp, app::kValueDiscoveryPort, kSearchPort);
    return ViewSeams::LoadViews(app);
  }
};

// The real program object searching 400 simulated devices. A 1 ms timer
// measures how long the event loop goes without turning.
void SearchFigures() {
  // The directory name carries the process id, so two runs at once do not share settings or
  // branding.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("corvane-bench-search-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "bin");
  // The branding file goes into bin/, which is the directory of options.program_path set below.
  std::ofstream(dir / "bin/ZivAde.ini") << "[General]\nPorgramName=DeviceListBench" << ::getpid()
                                        << "\nCompanyName=Kestrune\n";
  ::setenv("CORVANE_WINDIR", dir.c_str(), 1);
  {
    app::DemoSimulator simulator(CORVANE_DEVSIM, {"--devices", std::to_string(kSearchDevices), "--first-address",
                                                  "127.79.1.1", "--mask", "255.255.0.0", "--discovery-port",
                                                  std::to_string(kSearchPort), "--snmp-port", kSnmpPort, "--no-stdin"});
    if (simulator.pid() == 0) {
      std::printf("search of %d devices: the simulator did not start (%s)\n", kSearchDevices, simulator.error().c_str());
      return;
    }
    app::GlobalOptions options;
    options.program_path = (dir / "bin/corvane").string();
    options.settings_file = (dir / "settings.reg").string();
    // No search at start: the window is shown and painted first, then searches.
    options.args = {"/ns"};
    // A raw pointer is kept because ownership moves into corvane; it stays valid until corvane is
    // destroyed at the end of the block.
    auto seams_owned = std::make_unique<SearchSeams>((dir / "ports").string());
    SearchSeams* seams = seams_owned.get();
    CCorvaneApp corvane(options, std::move(seams_owned));
    if (!corvane.InitInstance()) {
      std::printf("search of %d devices: the program did not start\n", kSearchDevices);
      return;
    }
    CMainFrame* frame = corvane.main_frame();
    // The refresh is posted 500 ms after the loop starts, so with /ns the window is shown and
    // painted before the search begins.
    QTimer::singleShot(500, frame, [frame] { frame->PostCommand(frame::kCmdRefreshList); });
    QElapsedTimer clock;
    clock.start();
    // All times are milliseconds on clock. refresh_at follows every turn until the first busy one,
    // so it ends at the last idle turn before the search. all_listed stays -1 until the table
    // holds 400 devices.
    qint64 last_turn = 0, longest_while_busy = 0, longest_at_end = 0, all_listed = -1, refresh_at = 0;
    bool started = false, was_busy = false;
    QEventLoop loop;
    QTimer turns;
    turns.setTimerType(Qt::PreciseTimer);
    // The timer fires every 1 ms, so the gap since the previous turn is how long the loop was
    // blocked; for example, turns at 1200 and 1237 ms mean a 37 ms stall.
    QObject::connect(&turns, &QTimer::timeout, [&] {
      const qint64 now = clock.elapsed();
      const qint64 gap = now - last_turn;
      last_turn = now;
      const bool busy = frame->busy();
      started = started || busy;
      // Only gaps between two busy turns count as stalls while rows arrive. The gap of the turn
      // that first sees the search finished is kept separately.
      if (was_busy && busy) longest_while_busy = std::max(longest_while_busy, gap);
      if (was_busy && !busy) longest_at_end = gap;  // the turn that ended the search
      was_busy = busy;
      const auto* table = seams->Table();
      if (all_listed < 0 && table && table->Count() >= static_cast<size_t>(kSearchDevices)) all_listed = now;
      // The loop quits once a search has been seen busy and then idle, or when the time limit
      // passes.
      if ((started && !busy) || now > kSearchLimitMs) loop.quit();
      if (!started) refresh_at = now;
    });
    turns.start(1);
    loop.exec();
    const auto* table = seams->Table();
    std::printf("search of %d devices (real window, simulator on loopback): %zu listed, %d rows\n", kSearchDevices,
                table ? table->Count() : 0, seams->model()->rowCount());
    size_t with_details = 0;
    // A device counts as having details when its firmware field is non-empty.
    for (size_t i = 0; table && i < table->Count(); ++i) with_details += !table->At(i)->firmware.empty();
    // Both times are measured from refresh_at. If the table never reached 400 devices, all_listed
    // is still -1 and the first figure prints negative.
    std::printf("  all listed %lld ms after the refresh, search ended after %lld ms with %zu devices' details\n",
                static_cast<long long>(all_listed - refresh_at), static_cast<long long>(last_turn - refresh_at),
                with_details);
    std::printf("  longest event-loop stall while rows arrive: %lld ms (target <= 50 ms)\n",
                static_cast<long long>(longest_while_busy));
    std::printf("  the search's end (rebuild, column widths): %lld ms\n", static_cast<long long>(longest_at_end));
  }
  ::unsetenv("CORVANE_WINDIR");
  // This runs after the block, so the program and the simulator are destroyed before their
  // directory is removed.
  std::filesystem::remove_all(dir);
}

}  // namespace

// The environment variables are set before QApplication and everything else, so all later code,
// including the search, sees them.
int main(int argc, char** argv) {
  // Whatever this program searches stays on loopback.
  ::setenv("CORVANE_BROADCAST_ADDRESS", "127.79.255.255", 1);
  ::setenv(app::kSnmpAgentPortVariable, kSnmpPort, 1);
  QApplication app(argc, argv);
  // The settings file is removed before and after use, so each run starts from an empty registry.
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
  // Opening Bench fills manager.record() with its columns and sort, which the list and the model
  // both read.
  manager.OpenView(manager.FindNode("Bench"), false, false);

  devices::DeviceTable table;
  for (int d = 0; d < kDevices; ++d) {
    auto record = std::make_unique<devices::DeviceRecord>();
    // The name index is d * 7919 % 1000: d = 1 gives Server-919 and d = 2 gives Server-838, so
    // names do not follow IP order.
    record->system_name = "Server-" + std::to_string((d * 7919) % kDevices);
    // There are 250 devices per third octet; for example, d = 251 gives 10.1.1.1.
    record->ip_address = "10." + std::to_string(d / 250) + "." + std::to_string(d % 250) + ".1";
    char hw[13];
    // hw holds twelve hex characters plus the terminating nul, with d as the last six hex digits;
    // d = 255 ends in 0000FF.
    std::snprintf(hw, sizeof hw, "02C0DE%06X", d);
    record->hw_address = hw;
    record->port_count = 6;
    // With port_count 6, each device gives six rows in per-port mode, named Port1 to Port6.
    for (int p = 0; p < 6; ++p) record->ports[static_cast<size_t>(p)].name = "Port" + std::to_string(p + 1);
    record->has_reply = true;
    table.Add(std::move(record));
  }
  DeviceListModel model;
  DeviceListView list(&model);
  list.SetViewRecord(&manager.record());
  list.resize(900, 600);
  // The view is shown (offscreen) before the source is set, so the timed rebuilds and sorts
  // include the view's own work.
  list.show();
  model.SetSource(&table, &manager.record());
  std::printf("rows: %d\n", model.rowCount());
  std::printf("rebuild (filter, sort, model reset): %.2f ms median of %d (target <= 50 ms)\n",
              Time([&] { model.Rebuild(); }), kRuns);
  // section keeps counting across runs, so the 20 sorts cycle through sections 0, 1, 2, 0 and so
  // on.
  int section = 0;
  std::printf("sort by a header click: %.2f ms median of %d (target <= 20 ms)\n",
              Time([&] { list.SortBySection(section++ % 3); }), kRuns);
  std::filesystem::remove(settings);
  SearchFigures();
  return 0;
}
