#pragma once
// The view tree (left pane) and the order of its nodes: folders first, then
// names compared without regard to case; the current view selected.

#include <QTreeWidget>
#include <vector>

namespace views {
class ViewManager;
class ViewNode;
}  // namespace views

// The children of `node` in the order the tree shows them.
std::vector<views::ViewNode*> TreeOrder(const views::ViewNode& node);

class ViewTree : public QTreeWidget {
  Q_OBJECT
 public:
  explicit ViewTree(QWidget* parent = nullptr);
  // Refills the tree from the manager and selects the current view.
  void Fill(const views::ViewManager& manager);
  void SelectNode(const views::ViewNode* node);
  views::ViewNode* NodeOf(QTreeWidgetItem* item) const;

 signals:
  // The user selected or double-clicked a view.
  void viewSelected(views::ViewNode* node);
  void viewDoubleClicked(views::ViewNode* node);

 private:
  void AddChildren(QTreeWidgetItem* parent, const views::ViewNode& node);
  bool filling_ = false;
};
