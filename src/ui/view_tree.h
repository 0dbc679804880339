#pragma once
// The view tree (left pane) and the order of its nodes: folders first, then
// names compared without regard to case; the current view selected. A right
// click opens the tree's menu on the node under the cursor.

#include <QTreeWidget>
#include <vector>

#include "frame/frame_commands.h"

class QMenu;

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
  // The tree's menu for `node`: its commands enabled and its default item set
  // for `state`. A command chosen from it comes back through nodeCommand.
  QMenu* PrepareMenu(views::ViewNode* node, const frame::TreeNodeState& state);

 signals:
  // The user selected or double-clicked a view.
  void viewSelected(views::ViewNode* node);
  void viewDoubleClicked(views::ViewNode* node);
  // A right click on a node; the receiver prepares the menu and shows it.
  void menuRequested(views::ViewNode* node, const QPoint& global_pos);
  void nodeCommand(uint32_t command_id, views::ViewNode* node);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void AddChildren(QTreeWidgetItem* parent, const views::ViewNode& node);
  bool filling_ = false;
  QMenu* menu_ = nullptr;
  views::ViewNode* menu_node_ = nullptr;
};
