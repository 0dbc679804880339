#include "ui/device_list_view.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>

#include "ui/device_list_model.h"

namespace {

// A width change is saved once the user stops dragging.
constexpr int kResizeSaveMs = 300;
constexpr int kTitlePadding = 12;
// Space left after a measured column's widest text, so that neighbouring
// columns' texts do not run into each other.
constexpr int kCellPadding = 8;

}  // namespace

DeviceListView::DeviceListView(DeviceListModel* model, QWidget* parent) : QTreeView(parent), model_(model) {
  setModel(model);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  header()->setSectionsMovable(true);
  header()->setSectionsClickable(true);
  header()->setSortIndicatorShown(true);
  header()->setStretchLastSection(false);
  resize_save_.setSingleShot(true);
  resize_save_.setInterval(kResizeSaveMs);
  connect(&resize_save_, &QTimer::timeout, this, &DeviceListView::SaveColumnLayout);
  connect(header(), &QHeaderView::sectionClicked, this, &DeviceListView::SortBySection);
  connect(header(), &QHeaderView::sectionMoved, this, &DeviceListView::OnSectionMoved);
  connect(header(), &QHeaderView::sectionResized, this, [this] {
    // A width change under automatic widths is not saved.
    if (!laying_out_ && view_ && !view_->auto_widths()) resize_save_.start();
  });
  connect(this, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) { emit rowActivated(index.row()); });
  connect(model, &QAbstractItemModel::modelReset, this, &DeviceListView::ApplyColumnLayout);
}

void DeviceListView::ApplyColumnLayout() {
  if (!view_) return;
  laying_out_ = true;
  QHeaderView* head = header();
  const auto& columns = model_->columns();
  for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
    // The model's column order is the view's: undo any leftover visual move.
    if (head->visualIndex(i) != i) head->moveSection(head->visualIndex(i), i);
    // Automatic widths start at the title's width + 12; the rows are measured
    // once a search has ended (ApplyMeasuredWidths), not at every rebuild.
    const int width = view_->auto_widths()
                          ? head->fontMetrics().horizontalAdvance(model_->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString()) +
                                kTitlePadding
                          : view_->ColumnWidth(columns[static_cast<size_t>(i)]);
    head->resizeSection(i, width);
  }
  const views::SortOrder sort = view_->sort();
  const auto mark = std::find(columns.begin(), columns.end(), sort.column);
  head->setSortIndicator(mark == columns.end() ? 0 : static_cast<int>(mark - columns.begin()),
                         sort.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
  laying_out_ = false;
}

void DeviceListView::ApplyMeasuredWidths() {
  if (!view_ || !view_->auto_widths()) return;
  laying_out_ = true;
  // The row with the widest text of each column is found by the font alone;
  // only that cell is measured in full (icon, check box, margins). Measuring
  // every cell in full stalls the window for about 100 ms at 1,000 rows.
  QHeaderView* head = header();
  const QFontMetrics metrics(font());
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  for (int column = 0; column < model_->columnCount(); ++column) {
    int widest_row = -1, widest = -1;
    for (int row = 0; row < model_->rowCount(); ++row) {
      const int width = metrics.horizontalAdvance(model_->data(model_->index(row, column), Qt::DisplayRole).toString());
      if (width > widest) widest = width, widest_row = row;
    }
    int width = head->sectionSizeHint(column);
    if (widest_row >= 0) {
      const QModelIndex cell = model_->index(widest_row, column);
      width = std::max(width, itemDelegateForIndex(cell)->sizeHint(option, cell).width());
    }
    head->resizeSection(column, width + kCellPadding);
  }
  laying_out_ = false;
}

void DeviceListView::SaveColumnLayout() {
  if (!view_) return;
  std::vector<views::ColumnId> columns;
  std::vector<int> widths;
  QHeaderView* head = header();
  for (int visual = 0; visual < head->count(); ++visual) {
    const int logical = head->logicalIndex(visual);
    columns.push_back(model_->columns().at(static_cast<size_t>(logical)));
    // The width as shown: nothing is added, so a width read back and saved
    // again stays what it was.
    widths.push_back(head->sectionSize(logical));
  }
  if (view_->auto_widths()) widths.clear();
  view_->WriteColumnsAndWidths(columns, widths);
}

void DeviceListView::OnSectionMoved() {
  if (laying_out_) return;
  SaveColumnLayout();
  const std::optional<int> selected = SelectedRow();
  const std::optional<devices::RowId> keep =
      selected ? std::optional<devices::RowId>(model_->RowAt(*selected)) : std::nullopt;
  model_->Rebuild();
  if (keep) SelectRow(model_->RowOf(*keep));
}

void DeviceListView::SortBySection(int section) {
  if (!view_ || section < 0 || section >= static_cast<int>(model_->columns().size())) return;
  const views::SortOrder next = NextSortOrder(view_->sort(), model_->columns()[static_cast<size_t>(section)]);
  view_->SetSort(next, true);
  model_->Sort();
  header()->setSortIndicator(section, next.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

std::optional<int> DeviceListView::SelectedRow() const {
  const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList{};
  if (rows.isEmpty()) return std::nullopt;
  return rows.first().row();
}

void DeviceListView::SelectRow(int row) {
  if (row < 0 || row >= model_->rowCount()) {
    clearSelection();
    return;
  }
  setCurrentIndex(model_->index(row, 0));
  selectionModel()->select(model_->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(model_->index(row, 0));
}

void DeviceListView::EnsureSelection() {
  if (!SelectedRow() && model_->rowCount() > 0) SelectRow(0);
}

void DeviceListView::focusInEvent(QFocusEvent* event) {
  QTreeView::focusInEvent(event);
  emit focusReceived();
}

void DeviceListView::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && SelectedRow()) {
    emit rowActivated(*SelectedRow());
    return;
  }
  QTreeView::keyPressEvent(event);
}

void DeviceListView::contextMenuEvent(QContextMenuEvent* event) {
  const QModelIndex index = indexAt(event->pos());
  if (index.isValid()) SelectRow(index.row());
  emit contextMenuRequested(event->globalPos());
}
