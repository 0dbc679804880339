/*
 * Runs "corvane discover", a command-line search on the stored settings. Parse turns the arguments
 * into either Arguments or an error text. RunDiscoverCommand then builds a SearchPlan from a
 * stored view or from the given entries, starts a DiscoverySearch, and drains its messages from a
 * QueueTarget until the search reports its end. Found devices get their stored virtual ports
 * attached and go into the search's table, detail updates are matched to devices by hardware
 * address, and the result is printed as JSON lines or as an aligned table.
 */
#include "app/discover_command.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/app_environment.h"
#include "app/json_text.h"
#include "app/search_setup.h"
#include "devices/detail_update.h"
#include "devices/device_rows.h"
#include "discovery/discovery_search.h"
#include "discovery/search_entry.h"
#include "platform/ipv4_text.h"
#include "platform/process.h"
#include "ports/port_store.h"
#include "ports/port_table.h"
#include "res/string_table.h"
#include "snmp/handles.h"
#include "views/view_manager.h"

namespace app {
namespace {

constexpr char kDiscoverCommand[] = "discover";
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
// Exit codes: 2 for bad arguments or a missing view; 1 when a view cannot be loaded, or when
// nothing was found after socket-setup errors; 0 otherwise.
constexpr int kExitUsage = 2;
constexpr char kDiscoverUsage[] =
    "usage: corvane discover [--view NAME] [--local] [--port N] [--timeout MS] [--broadcast ADDR]\n"
    "                        [--details] [--json] [ENTRY...]\n"
    "  ENTRY: 10.1.2.7, host name, 10.1.2.255<DB>, 10.1.2.*, Multicast<TTL>, File<PATH>\n"
    "  --details reads each device's firmware, location and port texts over SNMP.\n"
    "  A search sends discovery broadcasts to the local network.\n";

// The columns of a new TCP/IP view, for a search that names no view.
const std::vector<views::ColumnId> kDefaultColumns{views::kColSystemName, views::kColIpAddress,
                                                   views::kColHwAddress, views::kColVirtualPort,
                                                   views::kColPortNumber};

struct Arguments {
  std::string view;
  bool local = false;
  bool json = false;
  bool details = false;
  std::optional<uint32_t> port, timeout, broadcast;
  std::vector<std::string> entries;
};

int Refuse(const std::string& message) {
  std::fprintf(stderr, "corvane discover: %s\n%s", message.c_str(), kDiscoverUsage);
  return kExitUsage;
}

// Accepts only a whole decimal number no greater than max. "", "12x" and "-1" give nullopt, and so
// does "70000" with max 65535.
std::optional<uint32_t> Number(const std::string& text, uint32_t max) {
  uint32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
  return value;
}

std::variant<Arguments, std::string> Parse(const std::vector<std::string>& args) {
  Arguments a;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Consumes the next argument by advancing i, so the loop does not read it again as an option
    // or an entry. At the end of the list it returns null.
    auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
    if (arg == "--local") a.local = true;
    else if (arg == "--json") a.json = true;
    else if (arg == "--details") a.details = true;
    else if (arg == "--view") {
      const std::string* v = value();
      if (!v || v->empty()) return std::string("--view needs a view name");
      a.view = *v;
    } else if (arg == "--port" || arg == "--timeout") {
      const std::string* v = value();
      const auto n = v ? Number(*v, arg == "--port" ? 65535u : 600000u) : std::nullopt;
      // Zero passes Number but is refused here, so both options need at least 1.
      if (!n || *n == 0) return arg + (arg == "--port" ? " needs a port from 1 to 65535" : " needs milliseconds from 1 to 600000");
      (arg == "--port" ? a.port : a.timeout) = n;
    } else if (arg == "--broadcast") {
      const std::string* v = value();
      const auto address = v ? platform::ParseIpv4(*v) : std::nullopt;
      if (!address) return std::string("--broadcast needs an IPv4 address");
      a.broadcast = address;
    } else if (arg.rfind("--", 0) == 0) {
      return "unknown option \"" + arg + "\"";
    } else {
      if (!discovery::ParseSearchEntry(arg)) return "\"" + arg + "\": " + res::LoadText(res::kIdsIpAddressIsInvalid);
      a.entries.push_back(arg);
    }
  }
  // A view brings its own entries and local setting, so combining it with either one is refused.
  if (!a.view.empty() && (!a.entries.empty() || a.local))
    return std::string("give either --view or entries and --local, not both");
  return a;
}

// With details: the SNMP values, as extra keys of the device and its ports.
void PrintJson(const devices::DeviceRecord& r, bool details) {
  std::string ports;
  // A device without a reply gets an empty ports array.
  for (int p = 0; r.has_reply && p < r.PortCount(); ++p) {
    const auto& port = r.ports[p];
    ports += std::string(p ? "," : "") + "{\"index\":" + std::to_string(p) + ",\"name\":" + JsonString(port.name) +
             ",\"state\":" + std::to_string(port.state) + ",\"condition\":" + std::to_string(port.condition) +
             ",\"status\":" + JsonString(port.status) + ",\"virtual_port\":" +
             (port.virtual_port.empty() ? "null" : JsonString(port.virtual_port)) +
             (details ? ",\"printer_id\":" + JsonString(port.printer_id) + ",\"port_text\":" + JsonString(port.second_text)
                      : std::string()) +
             "}";
  }
  const std::string snmp = details ? ",\"firmware\":" + JsonString(r.firmware) + ",\"location\":" + JsonString(r.location)
                                   : std::string();
  std::printf(
      "{\"hw\":%s,\"ip\":%s,\"mask\":%s,\"gateway\":%s,\"name\":%s,\"product_number\":%s,\"product_type\":%s,"
      "\"datecode\":%s,\"serial\":%s,\"vendor\":%s,\"status\":%s,\"layout\":%d,\"configured\":%s%s,\"ports\":[%s]}\n",
      JsonString(r.hw_address).c_str(), JsonString(r.ip_address).c_str(), JsonString(r.subnet_mask).c_str(),
      JsonString(r.gateway).c_str(), JsonString(r.system_name).c_str(), JsonString(r.product_number).c_str(),
      JsonString(r.product_type).c_str(), JsonString(r.datecode).c_str(), JsonString(r.serial).c_str(),
      JsonString(r.vendor).c_str(), JsonString(r.Value(views::kColStatus)).c_str(), r.layout,
      r.configured ? "true" : "false", snmp.c_str(), ports.c_str());
}

void PrintTable(const devices::DeviceTable& table, const std::vector<devices::RowId>& rows,
                const std::vector<views::ColumnId>& columns) {
  std::vector<std::vector<std::string>> lines;
  std::vector<std::string> header;
  for (auto id : columns) header.push_back(views::ColumnCatalog::Title(id));
  lines.push_back(header);
  for (auto row : rows) lines.push_back(devices::RowCells(table, row, columns, false));
  std::vector<size_t> width(columns.size(), 0);
  for (const auto& line : lines)
    for (size_t i = 0; i < line.size(); ++i) width[i] = std::max(width[i], line[i].size());
  for (const auto& line : lines) {
    std::string text;
    for (size_t i = 0; i < line.size(); ++i)
      text += line[i] + (i + 1 < line.size() ? std::string(width[i] - line[i].size() + 2, ' ') : "");
    std::printf("%s\n", text.c_str());
  }
}

// The virtual ports stored for the device's serial ports.
void AttachVirtualPorts(platform::Profile& profile, devices::DeviceRecord& r) {
  // Every COM number in the stored range is read. A definition is attached only when its hardware
  // address matches and its device port lies in 0 to kMaxPorts-1.
  for (int n = ports::kFirstComNumber; n <= ports::kLastComNumber; ++n) {
    const auto def = ports::ReadDefinition(profile, n);
    if (def && def->hardware_address == r.hw_address && def->device_port >= 0 && def->device_port < devices::kMaxPorts)
      r.SetVirtualPort(def->device_port, def->name);
  }
}

}  // namespace

std::string DiscoverUsageText() { return kDiscoverUsage; }

bool IsDiscoverCommand(const GlobalOptions& options) {
  return !options.args.empty() && options.args[0] == kDiscoverCommand;
}

int RunDiscoverCommand(const GlobalOptions& options) {
  // args[0] is "discover" itself (IsDiscoverCommand checks it), so parsing starts after it.
  const auto parsed = Parse(std::vector<std::string>(options.args.begin() + 1, options.args.end()));
  if (const auto* message = std::get_if<std::string>(&parsed)) return Refuse(*message);
  const Arguments& a = std::get<Arguments>(parsed);

  AppEnvironment env = LoadAppEnvironment(options);  // reads only: nothing is written
  const AppSettings app = LoadAppSettings(*env.profile);
  const VendorTable vendors = VendorTable::Load(*env.profile);

  discovery::SearchPlan plan;
  views::ViewManager manager(*env.profile, nullptr, nullptr);
  views::ViewRecord view(*env.profile);
  std::vector<views::ColumnId> columns = kDefaultColumns;
  // With no entries and no --local, the search comes from a stored view: the named one, or else
  // the start view the manager chooses.
  if (a.entries.empty() && !a.local) {
    manager.LoadTree();
    views::ViewNode* node = a.view.empty() ? manager.ChooseStartView() : manager.FindNode(a.view);
    // A name that is not found, or a node that is not a view, ends with usage code 2.
    if (!node || !node->IsView()) {
      if (a.view.empty()) return Refuse("there is no view to search; give entries or --local");
      std::fprintf(stderr, "corvane discover: \"%s\" is not a view\n", a.view.c_str());
      return kExitUsage;
    }
    if (!view.Load(*node)) {
      std::fprintf(stderr, "corvane discover: %s\n", res::LoadText(res::kIdsProtocolAssociatedWithThisView).c_str());
      return kExitFailed;
    }
    plan = {view.search_local(), view.search_listed(), view.search_list(), view.NeedsDetails()};
    columns = view.columns();
  } else {
    // With entries given, the plan searches them, plus the local network under --local. Details
    // come only from --details, added below.
    plan = {a.local, !a.entries.empty(), a.entries, false};
  }

  discovery::SearchSettings settings = StoredSearchSettings(*env.profile, app, vendors);
  // Command-line values override the stored ones. Parse already capped the port at 65535, so the
  // cast to uint16_t keeps its value.
  if (a.port) settings.port = static_cast<uint16_t>(*a.port);
  if (a.timeout) settings.broadcast_wait_ms = *a.timeout;
  if (a.broadcast) settings.local_broadcast = *a.broadcast;

  // Details: asked for, or shown by the view's columns.
  plan.needs_details |= a.details;
  // Detail columns are appended only when missing, so a view that already shows them keeps its own
  // order.
  if (a.details) {
    for (auto id : {views::kColFirmwareVersion, views::kColLocation, views::kColPrinterId})
      if (std::find(columns.begin(), columns.end(), id) == columns.end()) columns.push_back(id);
  }
  // Declared before the search, so it is destroyed after the search is.
  snmp::Library snmp_library;
  platform::QueueTarget window;
  discovery::DiscoverySearch search(&window, settings);
  InstallDetailReader(search, app, vendors);
  // The "\r" progress line is written only when stderr is a terminal, so redirected output gets
  // none.
  const bool progress = platform::StandardErrorIsTerminal();
  search.StartSearch(plan);
  int pass = 0;
  bool could_not_run = false;
  for (bool running = true; running;) {
    // Waits at most a second per message. A timeout just loops again; only kMsgSearchEnded ends
    // the loop.
    auto m = window.Take(std::chrono::seconds(1));
    if (!m) continue;
    switch (m->message) {
      case discovery::kMsgDeviceFound:
      case discovery::kMsgQueryResult: {
        // wParam carries a heap record. The unique_ptr takes ownership of it and hands it on to
        // the table.
        std::unique_ptr<devices::DeviceRecord> r(reinterpret_cast<devices::DeviceRecord*>(m->wParam));
        AttachVirtualPorts(*env.profile, *r);
        search.table().Add(std::move(r));
        break;
      }
      case discovery::kMsgDeviceDetails: {
        std::unique_ptr<devices::DetailUpdate> update(reinterpret_cast<devices::DetailUpdate*>(m->wParam));
        // An update whose hardware address is not in the table is dropped and freed with its
        // unique_ptr.
        if (const long index = search.table().Find(update->hw_address); index >= 0)
          devices::ApplyDetails(*update, *search.table().At(static_cast<size_t>(index)));
        break;
      }
      case discovery::kMsgSearchPass: pass = static_cast<int>(m->wParam); break;
      case discovery::kMsgSearchError: {
        const uint32_t id = static_cast<uint32_t>(m->wParam);
        // An id in the socket-setup range marks the search as unable to run. The message is still
        // printed, with the numeric code in parentheses when lParam is non-zero.
        could_not_run |= id >= res::kIdsCannotCreateASocket && id <= res::kIdsCannotSetSocketAsyncSelect;
        std::fprintf(stderr, "corvane discover: %s%s\n", res::LoadText(id).c_str(),
                     m->lParam ? (" (WS" + std::to_string(m->lParam) + ")").c_str() : "");
        break;
      }
      case discovery::kMsgSearchEnded: running = false; break;
      default: break;
    }
    if (progress)
      std::fprintf(stderr, "\rpass %d, %zu devices found ", pass, search.table().Count());
  }
  if (progress) std::fprintf(stderr, "\n");

  const auto& table = search.table();
  if (a.json) {
    for (size_t i = 0; i < table.Count(); ++i) PrintJson(*table.At(i), plan.needs_details);
  } else {
    // Entries alone: the default columns, no display filter.
    views::ViewNode unnamed("", nullptr, static_cast<uint32_t>(views::ViewKind::TcpIp), 0);
    // A search from entries has no view node, so the record is reset onto an unnamed TCP/IP node
    // before the columns are set.
    if (!view.node()) view.Reset(unnamed);
    view.SetColumns(columns);
    // Every device gets its line, also one that reports no serial ports.
    std::vector<devices::RowId> rows;
    for (uint32_t d = 0; d < table.Count(); ++d)
      if (devices::RowPasses(*table.At(d), std::nullopt, view)) rows.push_back({d, 0});
    devices::SortRows(rows, table, view.sort());
    PrintTable(table, rows, devices::ShownColumns(view, false));
  }
  // Exit 1 only when the table is empty and a socket-setup error occurred. A search that simply
  // found nothing still exits 0.
  return could_not_run && table.Count() == 0 ? kExitFailed : kExitOk;
}

}  // namespace app
