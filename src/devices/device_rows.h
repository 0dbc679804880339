#pragma once
// The rows of the device list: which devices and ports get a row, in what
// order, and what their cells say. One row per device, or in per-port mode one
// per serial port (a device that reports no ports has no row).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devices/device_table.h"
#include "views/view_record.h"

namespace devices {

// A row's identity: the device's index in the table and the port (0 in
// device mode). Packs into 64 bits without wrapping for any table size.
struct RowId {
  uint32_t device = 0;
  uint32_t port = 0;
  uint64_t Pack() const { return uint64_t{port} << 32 | device; }
  static RowId Unpack(uint64_t packed) { return {static_cast<uint32_t>(packed), static_cast<uint32_t>(packed >> 32)}; }
  bool operator==(const RowId&) const = default;
};

// The view whose rows leave out configured devices.
inline constexpr char kUnconfiguredViewName[] = "Unconfigured Print Servers";

// The port a row shows: its port in per-port mode, the device otherwise.
inline std::optional<int> ShownPort(RowId row, bool per_port) {
  return per_port ? std::optional<int>(static_cast<int>(row.port)) : std::nullopt;
}

// True when the row passes the view's display filter (one filter value
// matches the row's value in the filter column) and, in the view
// "Unconfigured Print Servers", the device is not configured.
bool RowPasses(const DeviceRecord& record, std::optional<int> port, const views::ViewRecord& view);

// The rows of every device in table order, filtered, not yet sorted.
std::vector<RowId> BuildRows(const DeviceTable& table, const views::ViewRecord& view, bool per_port);
// The rows of one device (to insert a device that just arrived).
std::vector<RowId> DeviceRows(const DeviceTable& table, uint32_t device, const views::ViewRecord& view, bool per_port);

// A strict weak ordering of rows by the view's sort column: < 0, 0, > 0.
// Missing (empty) values sort first in either direction and two of them are
// equal; address columns compare numerically; equal values in the columns
// System Name .. Serial # fall back to the row identity, ascending in either
// direction. Records are not changed.
int CompareRows(const DeviceTable& table, views::SortOrder sort, RowId a, RowId b);
void SortRows(std::vector<RowId>& rows, const DeviceTable& table, views::SortOrder sort);

// The columns the list shows: the view's, without port columns in device mode.
std::vector<views::ColumnId> ShownColumns(const views::ViewRecord& view, bool per_port);
// The texts of a row's cells, one per shown column.
std::vector<std::string> RowCells(const DeviceTable& table, RowId row, const std::vector<views::ColumnId>& shown,
                                  bool per_port);
// The highest device level over the rows (Good when there are none): the
// main window's icon when the view shows Status.
StatusLevel HighestLevel(const DeviceTable& table, const std::vector<RowId>& rows);

}  // namespace devices
