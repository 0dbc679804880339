#pragma once
// The device list's table model: a thin adapter over the rows the core builds
// (devices/device_rows.h). Rows that arrive during a search are collected and
// inserted in batches; a sort is one SortRows inside one layout change; cell
// texts are made when they are shown.

#include <QAbstractTableModel>
#include <QTimer>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "devices/device_rows.h"
#include "devices/device_table.h"
#include "views/view_record.h"

class DeviceListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit DeviceListModel(QObject* parent = nullptr);

  // The table and view the rows come from (either may be null: no rows).
  void SetSource(const devices::DeviceTable* table, const views::ViewRecord* view);
  void SetPerPort(bool on);
  bool per_port() const { return per_port_; }
  void SetMultiSelect(bool on);
  // Filter, sort and lay out every row again (columns included).
  void Rebuild();
  // The rows of a device that just arrived, shown with the next batch.
  void AddDevice(uint32_t device_index);
  // A shown device's values changed (its details came): its rows are drawn
  // again. Filter and order are brought up to date by the next Rebuild.
  void DeviceChanged(uint32_t device_index);
  // Inserts the collected rows now.
  void FlushArrivals();
  // Sorts by the view's current sort order.
  void Sort();
  void Clear();

  devices::RowId RowAt(int row) const { return rows_.at(static_cast<size_t>(row)); }
  int RowOf(devices::RowId id) const;
  const std::vector<devices::RowId>& rows() const { return rows_; }
  const std::vector<views::ColumnId>& columns() const { return columns_; }
  // The record of a row; null when out of range.
  const devices::DeviceRecord* RecordAt(int row) const;
  // The server port a row stands for, by its identity (never the record's current port).
  int32_t ServerPortOf(int row) const;
  std::vector<int> CheckedRows() const;
  void SetAllChecked(bool checked);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 signals:
  void countChanged(int rows);

 private:
  const devices::DeviceTable* table_ = nullptr;
  const views::ViewRecord* view_ = nullptr;
  bool per_port_ = true;
  bool multi_select_ = false;
  std::vector<devices::RowId> rows_;
  std::vector<devices::RowId> arrivals_;
  std::vector<views::ColumnId> columns_;
  std::set<uint64_t> checked_;
  QTimer batch_timer_;
};

// The sort after a click on the header of `clicked`: the same column flips
// the direction, another column keeps it.
views::SortOrder NextSortOrder(views::SortOrder current, views::ColumnId clicked);
