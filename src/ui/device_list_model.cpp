/*
 * Adapts the core's device rows to a Qt table model. Rebuild and Clear reset the whole model.
 * AddDevice collects a device's rows in arrivals_ until the single-shot timer runs FlushArrivals.
 * Sort reorders rows_ in place inside one layout change. Rows are RowId values, and cell data is
 * read from the table's record only when a cell is shown. Check marks are kept in checked_ by each
 * RowId's packed key, not by row number, so they survive sorting and rebuilding; only Clear drops
 * them.
 */
#include "ui/device_list_model.h"

#include <algorithm>

#include "frame/frame_icons.h"

namespace {

// Rows that arrive are shown at most this long after they came.
constexpr int kBatchMs = 100;

}  // namespace

DeviceListModel::DeviceListModel(QObject* parent) : QAbstractTableModel(parent) {
  // The timer is single-shot: the first arrival of a batch sets when the batch is shown, and later
  // arrivals do not push that time back.
  batch_timer_.setSingleShot(true);
  batch_timer_.setInterval(kBatchMs);
  connect(&batch_timer_, &QTimer::timeout, this, &DeviceListModel::FlushArrivals);
}

void DeviceListModel::SetSource(const devices::DeviceTable* table, const views::ViewRecord* view) {
  table_ = table;
  view_ = view;
  Rebuild();
}

void DeviceListModel::SetPerPort(bool on) {
  if (per_port_ == on) return;
  per_port_ = on;
  Rebuild();
}

void DeviceListModel::SetMultiSelect(bool on) {
  if (multi_select_ == on) return;
  multi_select_ = on;
  // Only column 0 carries a check box, so only that column's check state is redrawn.
  if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
}

void DeviceListModel::Rebuild() {
  // Pending arrivals are dropped and the timer is stopped, so a later flush cannot append rows
  // that were built before this reset on top of the rebuilt rows.
  batch_timer_.stop();
  arrivals_.clear();
  beginResetModel();
  rows_.clear();
  columns_.clear();
  if (table_ && view_) {
    columns_ = devices::ShownColumns(*view_, per_port_);
    rows_ = devices::BuildRows(*table_, *view_, per_port_);
    devices::SortRows(rows_, *table_, view_->sort());
  }
  endResetModel();
  emit countChanged(rowCount());
}

void DeviceListModel::Clear() {
  batch_timer_.stop();
  arrivals_.clear();
  beginResetModel();
  rows_.clear();
  checked_.clear();
  if (view_) columns_ = devices::ShownColumns(*view_, per_port_);
  endResetModel();
  emit countChanged(0);
}

void DeviceListModel::AddDevice(uint32_t device_index) {
  if (!table_ || !view_) return;
  const auto added = devices::DeviceRows(*table_, device_index, *view_, per_port_);
  arrivals_.insert(arrivals_.end(), added.begin(), added.end());
  // Rows that arrive at 0, 40 and 90 ms are all inserted together at 100 ms.
  if (!batch_timer_.isActive()) batch_timer_.start();
}

void DeviceListModel::DeviceChanged(uint32_t device_index) {
  // With no columns there is no cell to redraw.
  if (columns_.empty()) return;
  // Rows still waiting in arrivals_ are drawn from the record when they come.
  for (int row = 0; row < rowCount(); ++row)
    if (rows_[static_cast<size_t>(row)].device == device_index)
      emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void DeviceListModel::FlushArrivals() {
  if (arrivals_.empty()) return;
  const int first = rowCount();
  // The new rows follow the existing ones: with five rows and three arrivals, rows 5 to 7 are
  // inserted.
  beginInsertRows({}, first, first + static_cast<int>(arrivals_.size()) - 1);
  rows_.insert(rows_.end(), arrivals_.begin(), arrivals_.end());
  arrivals_.clear();
  endInsertRows();
  emit countChanged(rowCount());
}

void DeviceListModel::Sort() {
  // Pending rows are inserted first so that they are sorted with the rest.
  FlushArrivals();
  if (!table_ || !view_) return;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // Each persistent index is remembered by its RowId before sorting and found again by RowOf
  // afterwards, keeping its column, so the selection and the current item follow their rows.
  const QModelIndexList before = persistentIndexList();
  std::vector<devices::RowId> ids;
  for (const QModelIndex& i : before) ids.push_back(rows_.at(static_cast<size_t>(i.row())));
  devices::SortRows(rows_, *table_, view_->sort());
  QModelIndexList after;
  for (size_t k = 0; k < ids.size(); ++k) after.append(index(RowOf(ids[k]), before[static_cast<int>(k)].column()));
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int DeviceListModel::RowOf(devices::RowId id) const {
  auto it = std::find(rows_.begin(), rows_.end(), id);
  return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

const devices::DeviceRecord* DeviceListModel::RecordAt(int row) const {
  if (!table_ || row < 0 || row >= rowCount()) return nullptr;
  return table_->At(rows_[static_cast<size_t>(row)].device);
}

int32_t DeviceListModel::ServerPortOf(int row) const {
  // Outside per-port mode, every row stands for port 0.
  return per_port_ ? static_cast<int32_t>(rows_.at(static_cast<size_t>(row)).port) : 0;
}

std::vector<int> DeviceListModel::CheckedRows() const {
  std::vector<int> result;
  for (int row = 0; row < rowCount(); ++row)
    if (checked_.count(rows_[static_cast<size_t>(row)].Pack())) result.push_back(row);
  return result;
}

void DeviceListModel::SetAllChecked(bool checked) {
  checked_.clear();
  if (checked)
    for (const auto& row : rows_) checked_.insert(row.Pack());
  if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
}

int DeviceListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DeviceListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant DeviceListModel::data(const QModelIndex& index, int role) const {
  const devices::DeviceRecord* record = RecordAt(index.row());
  if (!record || index.column() >= columnCount()) return {};
  const devices::RowId row = rows_[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdString(
          record->ValueFor(columns_[static_cast<size_t>(index.column())], devices::ShownPort(row, per_port_)));
    case Qt::DecorationRole:
      if (index.column() != 0) return {};
      // Level takes 0 for the device as a whole and port + 1 for a port row, so port 0 reads level
      // 1.
      return frame::LevelIcon(static_cast<int>(record->Level(per_port_ ? static_cast<int>(row.port) + 1 : 0)));
    case Qt::CheckStateRole:
      if (!multi_select_ || index.column() != 0) return {};
      return checked_.count(row.Pack()) ? Qt::Checked : Qt::Unchecked;
    default:
      return {};
  }
}

bool DeviceListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || !multi_select_ || index.column() != 0 || !RecordAt(index.row())) return false;
  const uint64_t key = rows_[static_cast<size_t>(index.row())].Pack();
  // Any value other than Qt::Checked unchecks the row.
  if (value.toInt() == Qt::Checked) checked_.insert(key);
  else checked_.erase(key);
  emit dataChanged(index, index, {Qt::CheckStateRole});
  return true;
}

Qt::ItemFlags DeviceListModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (multi_select_ && index.column() == 0) f |= Qt::ItemIsUserCheckable;
  return f;
}

QVariant DeviceListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount()) return {};
  return QString::fromStdString(views::ColumnCatalog::Title(columns_[static_cast<size_t>(section)]));
}

views::SortOrder NextSortOrder(views::SortOrder current, views::ColumnId clicked) {
  // Clicking the sorted column again flips the direction; sorting by A ascending and then clicking
  // B gives B ascending.
  if (clicked == current.column) return {clicked, !current.descending};
  return {clicked, current.descending};
}
