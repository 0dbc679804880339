/*
 * Fills a QTreeWidget from the ViewManager's node tree and turns user actions on it into signals.
 * Each item keeps a raw pointer to its ViewNode under kNodeRole, and NodeOf reads it back. While
 * filling_ is set, programmatic selection changes do not emit viewSelected. The context menu is
 * built once in the constructor, and PrepareMenu re-targets it for each right click, so a receiver
 * of menuRequested must call PrepareMenu before showing the menu.
 */
#include "ui/view_tree.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <algorithm>

#include "frame/frame_icons.h"
#include "views/view_manager.h"
#include "views/view_node.h"

namespace {

// Role under which each item stores its ViewNode pointer as a void*.
constexpr int kNodeRole = Qt::UserRole;

std::string Lower(std::string text) {
  // The cast to unsigned char keeps std::tolower defined for bytes above 127.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

std::vector<views::ViewNode*> TreeOrder(const views::ViewNode& node) {
  std::vector<views::ViewNode*> children = node.children();
  std::stable_sort(children.begin(), children.end(), [](const views::ViewNode* a, const views::ViewNode* b) {
    // A folder sorts before a view. Within each group, names are compared lower-cased, and
    // stable_sort keeps the stored order of names that differ only in case, such as "Lab" and
    // "lab".
    if (a->IsView() != b->IsView()) return !a->IsView();
    return Lower(a->name()) < Lower(b->name());
  });
  return children;
}

ViewTree::ViewTree(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setColumnCount(1);
  connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    views::ViewNode* node = NodeOf(item);
    // Selections made by Fill or SelectNode happen with filling_ set, so only user selections open
    // a view.
    if (!filling_ && node && node->IsView()) emit viewSelected(node);
  });
  connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    views::ViewNode* node = NodeOf(item);
    if (node && node->IsView()) emit viewDoubleClicked(node);
  });

  menu_ = new QMenu(this);
  // Each action keeps its command id in data() for PrepareMenu to read back. The slot reads
  // menu_node_ when the action fires, so it acts on the node of the most recent PrepareMenu.
  auto add = [this](QMenu* menu, const QString& text, uint32_t id) {
    QAction* action = menu->addAction(text);
    action->setData(id);
    connect(action, &QAction::triggered, this, [this, id] { emit nodeCommand(id, menu_node_); });
  };
  add(menu_, tr("&Open"), frame::kCmdOpenView);
  add(menu_, tr("Open and Re&fresh"), frame::kCmdOpenAndRefresh);
  add(menu_, tr("Open in New &Window"), frame::kCmdOpenInNewWindow);
  menu_->addSeparator();
  add(menu_, tr("&Modify"), frame::kCmdModifyView);
  add(menu_, tr("&Rename"), frame::kCmdRenameView);
  add(menu_, tr("&Delete"), frame::kCmdDeleteView);
  menu_->addSeparator();
  QMenu* create = menu_->addMenu(tr("&New"));
  add(create, tr("&View"), frame::kCmdNewView);
  add(create, tr("&Folder"), frame::kCmdNewFolder);
}

QMenu* ViewTree::PrepareMenu(views::ViewNode* node, const frame::TreeNodeState& state) {
  menu_node_ = node;
  const uint32_t default_id = frame::TreeDefaultCommand(state);
  // Clears the previous right-click's default first, so a state whose default command has no
  // action ends up with no default.
  menu_->setDefaultAction(nullptr);
  // findChildren searches recursively, so it also reaches the actions of the "New" submenu. The
  // submenu's own entry is skipped because it has a menu().
  for (QAction* action : menu_->findChildren<QAction*>()) {
    if (action->isSeparator() || action->menu()) continue;
    const uint32_t id = action->data().toUInt();
    action->setEnabled(frame::TreeCommandEnabled(id, state));
    if (id == default_id) menu_->setDefaultAction(action);
  }
  return menu_;
}

void ViewTree::contextMenuEvent(QContextMenuEvent* event) {
  // The menu acts on the node under the cursor; the selection stays, as
  // selecting a view opens it.
  if (views::ViewNode* node = NodeOf(itemAt(event->pos()))) emit menuRequested(node, event->globalPos());
}

views::ViewNode* ViewTree::NodeOf(QTreeWidgetItem* item) const {
  // An item without node data yields null through the empty QVariant.
  return item ? static_cast<views::ViewNode*>(item->data(0, kNodeRole).value<void*>()) : nullptr;
}

void ViewTree::AddChildren(QTreeWidgetItem* parent, const views::ViewNode& node) {
  for (views::ViewNode* child : TreeOrder(node)) {
    auto* item = new QTreeWidgetItem(parent, {QString::fromStdString(child->name())});
    item->setData(0, kNodeRole, QVariant::fromValue(static_cast<void*>(child)));
    item->setIcon(0, child->IsView() ? frame::ThemeIcon("text-x-generic", "view") : frame::ThemeIcon("folder", "folder"));
    // Recurses depth-first, so the whole subtree is built and then fully expanded by Fill.
    AddChildren(item, *child);
  }
}

void ViewTree::Fill(const views::ViewManager& manager) {
  filling_ = true;
  // clear() can change the current item, and filling_ keeps that from emitting viewSelected.
  clear();
  if (const views::ViewNode* root = manager.root()) {
    auto* top = new QTreeWidgetItem(this, {QString::fromStdString(root->name())});
    // The root item carries the root node too, so NodeOf and the context menu work on it like on
    // any other node.
    top->setData(0, kNodeRole, QVariant::fromValue(static_cast<void*>(const_cast<views::ViewNode*>(root))));
    top->setIcon(0, frame::ThemeIcon("folder", "folder"));
    AddChildren(top, *root);
    expandAll();
  }
  SelectNode(manager.current());
  filling_ = false;
}

void ViewTree::SelectNode(const views::ViewNode* node) {
  // Saves and restores the flag rather than clearing it, so a call from inside Fill leaves Fill's
  // suppression in place.
  const bool was_filling = filling_;
  filling_ = true;
  // Walks every item in the tree. If no item holds the node, the current item is left unchanged.
  for (QTreeWidgetItemIterator it(this); *it; ++it) {
    if (NodeOf(*it) == node) {
      setCurrentItem(*it);
      scrollToItem(*it);
      break;
    }
  }
  filling_ = was_filling;
}
