/*
 * Turns a DeviceTable and a view into list rows. BuildRows and DeviceRows list device or per-port
 * rows and keep those that RowPasses accepts. SortRows orders them with CompareRows, and
 * ShownColumns and RowCells give each row's texts. Every lookup goes through ValueFor with the
 * row's port, so no record's current port changes.
 */
#include "devices/device_rows.h"

#include <algorithm>

#include "devices/match_pattern.h"
#include "platform/ipv4_text.h"

namespace devices {
namespace {

using views::ColumnCatalog;
using views::ColumnId;

int CompareValues(ColumnId column, const std::string& a, const std::string& b) {
  if (ColumnCatalog::Def(column).is_address) {
    const auto x = platform::ParseIpv4(a), y = platform::ParseIpv4(b);
    if (x && y) return *x < *y ? -1 : *x > *y ? 1 : 0;
    if (x || y) return x ? -1 : 1;  // text that is no address after every address
  }
  // Other texts compare byte by byte, so upper and lower case differ.
  return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

}  // namespace

bool RowPasses(const DeviceRecord& record, std::optional<int> port, const views::ViewRecord& view) {
  const ColumnId filter = view.filter_column();
  if (filter != views::kNoColumn) {
    const std::string value = record.ValueFor(filter, port);
    const auto& patterns = view.filter_values();
    if (std::none_of(patterns.begin(), patterns.end(), [&](const std::string& p) { return MatchPattern(value, p); }))
      return false;
  }
  // After the filter, the Unconfigured view also drops configured devices; other views keep them.
  return !(view.name() == kUnconfiguredViewName && record.configured);
}

std::vector<RowId> DeviceRows(const DeviceTable& table, uint32_t device, const views::ViewRecord& view,
                              bool per_port) {
  std::vector<RowId> rows;
  const DeviceRecord* record = table.At(device);
  if (!record) return rows;
  // Device mode gives one row at port 0 when port_count is at least 1, and none for 0 or less.
  // Per-port mode stops at six.
  const int ports = per_port ? std::min(record->port_count, kMaxPorts) : std::min(record->port_count, 1);
  for (int p = 0; p < ports; ++p) {
    const RowId row{device, static_cast<uint32_t>(p)};
    if (RowPasses(*record, ShownPort(row, per_port), view)) rows.push_back(row);
  }
  return rows;
}

std::vector<RowId> BuildRows(const DeviceTable& table, const views::ViewRecord& view, bool per_port) {
  std::vector<RowId> rows;
  for (uint32_t d = 0; d < table.Count(); ++d) {
    auto more = DeviceRows(table, d, view, per_port);
    rows.insert(rows.end(), more.begin(), more.end());
  }
  return rows;
}

int CompareRows(const DeviceTable& table, views::SortOrder sort, RowId a, RowId b) {
  const DeviceRecord* ra = table.At(a.device);
  const DeviceRecord* rb = table.At(b.device);
  const ColumnId column = ColumnCatalog::IsValid(sort.column) ? sort.column : ColumnId{views::kColSystemName};
  // A port column shows the row's port; every other column the device's value.
  const bool by_port = ColumnCatalog::IsPortColumn(column);
  const std::string va = ra ? ra->ValueFor(column, by_port ? std::optional<int>(a.port) : std::nullopt) : "";
  const std::string vb = rb ? rb->ValueFor(column, by_port ? std::optional<int>(b.port) : std::nullopt) : "";
  int result = 0;
  // Empty values come first in either direction because the negation only touches non-empty
  // comparisons. A device index with no record also reads as empty.
  if (va.empty() || vb.empty()) {
    result = va.empty() == vb.empty() ? 0 : va.empty() ? -1 : 1;
  } else {
    result = CompareValues(column, va, vb);
    if (result != 0 && sort.descending) result = -result;
  }
  // Ties in the columns up to Serial # break by packed identity (port in the high half, then
  // device), ascending. Ties in later columns stay 0, and stable_sort keeps build order.
  if (result == 0 && column <= views::kColSerialNumber) {
    const uint64_t x = a.Pack(), y = b.Pack();
    result = x < y ? -1 : x > y ? 1 : 0;
  }
  return result;
}

void SortRows(std::vector<RowId>& rows, const DeviceTable& table, views::SortOrder sort) {
  std::stable_sort(rows.begin(), rows.end(),
                   [&](RowId a, RowId b) { return CompareRows(table, sort, a, b) < 0; });
}

std::vector<ColumnId> ShownColumns(const views::ViewRecord& view, bool per_port) {
  std::vector<ColumnId> shown;
  for (ColumnId id : view.columns())
    if (per_port || !ColumnCatalog::IsPortColumn(id)) shown.push_back(id);
  return shown;
}

std::vector<std::string> RowCells(const DeviceTable& table, RowId row, const std::vector<ColumnId>& shown,
                                  bool per_port) {
  std::vector<std::string> cells;
  const DeviceRecord* record = table.At(row.device);
  for (ColumnId id : shown) cells.push_back(record ? record->ValueFor(id, ShownPort(row, per_port)) : "");
  return cells;
}

StatusLevel HighestLevel(const DeviceTable& table, const std::vector<RowId>& rows) {
  StatusLevel highest = StatusLevel::Good;
  for (RowId row : rows)
    if (const DeviceRecord* r = table.At(row.device); r && r->Level() > highest) highest = r->Level();
  return highest;
}

}  // namespace devices
