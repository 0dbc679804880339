#pragma once
// The device list window: a QTreeView over DeviceListModel. A header click
// sorts by that column (saved at once); moving a column or changing a width
// saves the view's "Columns" and "ColWidths"; the sort mark follows the
// view's sort. Double-click, Enter and the context menu go to the window.

#include <QTimer>
#include <QTreeView>
#include <optional>

#include "views/view_record.h"

class DeviceListModel;

class DeviceListView : public QTreeView {
  Q_OBJECT
 public:
  DeviceListView(DeviceListModel* model, QWidget* parent = nullptr);
  // The open view's record, which the header's changes are written to.
  void SetViewRecord(views::ViewRecord* view) { view_ = view; }
  // After the model was rebuilt: widths, column order and the sort mark.
  void ApplyColumnLayout();
  // With automatic widths: each column as wide as its contents.
  void ApplyMeasuredWidths();
  // Writes the columns in their shown order with their widths.
  void SaveColumnLayout();
  // The header was clicked on `section`: sort by it and save the sort.
  void SortBySection(int section);

  std::optional<int> SelectedRow() const;
  void SelectRow(int row);
  void EnsureSelection();
  DeviceListModel* list_model() const { return model_; }

 signals:
  void rowActivated(int row);
  void contextMenuRequested(const QPoint& global_pos);
  void focusReceived();
  void selectionChangedRow();

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void OnSectionMoved();
  DeviceListModel* model_;
  views::ViewRecord* view_ = nullptr;
  QTimer resize_save_;
  bool laying_out_ = false;
};
