/*
 * Keeps the tree of folder and view nodes read from the profile's views section. Each node is
 * owned in nodes_ in insertion order, and kMsgViewsChanged or kMsgViewChanged is posted to the
 * main window after changes. Create, rename, move and delete write the profile first and change
 * the in-memory tree only after the write succeeded. Opening a view switches current_, creates an
 * engine through the factory when the node has none, loads record_ from the node and saves its
 * name as the current view. Engines are stopped and joined before nodes_ drops their nodes.
 */
#include "views/view_manager.h"

#include <algorithm>

#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/registry_text.h"
#include "res/string_table.h"

namespace views {
namespace {

constexpr char kBackslash = '\\';
constexpr uint16_t kRootIcon = 0;
constexpr uint32_t kFolderIconLimit = 15;
constexpr uint32_t kFolderPackedIconMax = 0x2FFFF;
constexpr uint32_t kFolderPackedIconBadBit = 0x10000;

// A folder's stored icon above 15 carries the icon in its upper half.
uint16_t FolderIcon(uint32_t stored) {
  if (stored <= kFolderIconLimit) return static_cast<uint16_t>(stored);
  // Examples: 0x20000 yields icon 2. 0x10000 and 0x30000 both yield 0. 16 passes the checks, and
  // shifting it down by 16 gives 0.
  if (stored > kFolderPackedIconMax || (stored & kFolderPackedIconBadBit)) return 0;
  return static_cast<uint16_t>(stored >> 16);
}

// One row per protocol: the name and icon of the protocol's folder, the new view's icon, and the
// initial columns, search settings and sort column.
struct ProtocolDefaults {
  ViewKind kind;
  uint32_t folder_name_id;
  uint16_t folder_icon;
  uint16_t view_icon;
  std::vector<ColumnId> columns;
  bool search_local;
  bool search_listed;
  std::vector<std::string> search_list;
  ColumnId sort_column;
};

const ProtocolDefaults* DefaultsOf(ViewKind kind) {
  static const ProtocolDefaults kTable[] = {
      {ViewKind::TcpIp, res::kIdsFolderTcpIp, 7, 16,
       {kColSystemName, kColIpAddress, kColHwAddress, kColVirtualPort, kColPortNumber}, true, false, {},
       kColSystemName},
      {ViewKind::NetWare, res::kIdsFolderNetware, 9, 16,
       {kColNwName, kColSerialNumber, kColNetworkNumber, kColVirtualPort, kColPortNumber}, true, false, {},
       kColNwName},
      {ViewKind::Serial, res::kIdsFolderSerial, 5, 17,
       {kColSystemName, kColHwAddress, kColSerialPort, kColVirtualPort, kColPortNumber}, false, true, {"COM1"},
       kColSystemName},
      {ViewKind::Ipx, res::kIdsFolderIpx, 3, 16, {}, false, false, {}, kColSystemName},
  };
  for (const auto& row : kTable)
    if (row.kind == kind) return &row;
  return nullptr;
}

}  // namespace

ViewManager::ViewManager(platform::Profile& profile, platform::MessageTarget* main_window, EngineFactory factory)
    : profile_(profile), main_window_(main_window), factory_(std::move(factory)), record_(profile) {}

// Each search thread is joined here, before the nodes that own the engines are destroyed.
ViewManager::~ViewManager() {
  for (auto& node : nodes_)
    if (node->engine()) node->engine()->StopAndJoin();
}

void ViewManager::LoadTree() {
  for (auto& node : nodes_)
    if (node->engine()) node->engine()->StopAndJoin();
  // Engines were stopped just above, before their nodes are destroyed, and current_ is reset so it
  // never points into the cleared list.
  nodes_.clear();
  current_ = nullptr;
  auto root = std::make_unique<ViewNode>(res::LoadText(res::kIdsViewsKey), nullptr,
                                         static_cast<uint32_t>(ViewKind::Root), kRootIcon);
  const bool stored = profile_.SectionExists(root->RegistryPath());
  // The root node exists even when the profile has no views section. Its children are read only
  // when the section is stored.
  ViewNode* added = AddNode(std::move(root), nullptr);
  if (stored) LoadChildren(added);
}

void ViewManager::LoadChildren(ViewNode* parent) {
  const std::string path = parent->RegistryPath();
  auto& registry = profile_.registry();
  // Recurses depth-first, so nodes_ lists every parent before its children.
  for (const auto& name : profile_.EnumSubkeys(path)) {
    const std::string key = profile_.SectionPath(platform::JoinKeyPath(path, name));
    const auto type = registry.GetDword(key, TypeValueName());
    const auto icon = registry.GetDword(key, IconsValueName());
    // A subkey lacking either the Type or the Icons value is skipped, together with everything
    // below it.
    if (!type || !icon) continue;
    // Only folders store packed icons, so only their value goes through FolderIcon.
    const uint16_t shown = *type == static_cast<uint32_t>(ViewKind::Folder) ? FolderIcon(*icon)
                                                                             : static_cast<uint16_t>(*icon);
    ViewNode* node = AddNode(std::make_unique<ViewNode>(name, parent, *type, shown), nullptr);
    LoadChildren(node);
  }
}

ViewNode* ViewManager::AddNode(std::unique_ptr<ViewNode> node, ViewNode* insert_after) {
  ViewNode* raw = node.get();
  // Links the node into its parent's children, while nodes_ takes ownership. The returned pointer
  // stays valid until the node is erased.
  if (raw->parent()) raw->parent()->AddChild(raw);
  auto at = nodes_.end();
  // The node goes right after insert_after in nodes_. A null or unknown insert_after appends it at
  // the end.
  if (insert_after) {
    at = std::find_if(nodes_.begin(), nodes_.end(), [&](const auto& n) { return n.get() == insert_after; });
    if (at != nodes_.end()) ++at;
  }
  nodes_.insert(at, std::move(node));
  return raw;
}

std::vector<ViewNode*> ViewManager::Views() const {
  std::vector<ViewNode*> views;
  for (const auto& node : nodes_)
    if (node->IsView()) views.push_back(node.get());
  return views;
}

ViewNode* ViewManager::FindNode(const std::string& name) const {
  // The search is case-insensitive and covers folders as well as views, so a name is unique across
  // the whole tree.
  for (const auto& node : nodes_)
    if (platform::EqualIgnoringCase(node->name(), name)) return node.get();
  return nullptr;
}

ViewNode* ViewManager::ChooseStartView() {
  const std::string wanted = profile_.GetProfileString(kSectionGeneral, kValueCurrentView, kDefaultCurrentView);
  const auto views = Views();
  // This first pass compares exactly, with case, unlike FindNode.
  for (ViewNode* view : views)
    if (view->name() == wanted) return view;
  // The first view that can be opened, so that start-up never lands on a
  // view of a protocol without discovery.
  for (ViewNode* view : views)
    if (view->type() == static_cast<uint32_t>(ViewKind::TcpIp)) return view;
  // Without a stored view and without any TCP/IP view, the first view of any kind is used. When
  // there are no views at all, the result is null.
  return views.empty() ? nullptr : views.front();
}

ViewManager::OpenResult ViewManager::OpenView(ViewNode* node, bool refresh, bool force) {
  OpenResult result;
  if (!node) return result;
  const bool had_engine = node->engine() != nullptr;
  // Only a switch to another node is checked for protocol, so a non-TCP/IP node can never become
  // current_.
  if (node != current_) {
    if (node->type() != static_cast<uint32_t>(ViewKind::TcpIp)) {
      result.error = kViewProtocolUnavailable;
      return result;
    }
    if (!had_engine && factory_) node->set_engine(factory_(*node));
    record_.Load(*node);
    current_ = node;
    profile_.WriteProfileString(kSectionGeneral, kValueCurrentView, node->name());
  } else if (!force) {
    return result;
  }
  // Example: switching to a view that already has an engine, with refresh set, gives Relayout. A
  // forced reopen, or a first open that just created the engine, gives NewSearch. Without refresh,
  // the action stays at its default.
  if (refresh) result.action = had_engine && !force ? OpenAction::Relayout : OpenAction::NewSearch;
  Notify(kMsgViewChanged, nullptr);
  return result;
}

int ViewManager::CheckName(const std::string& name, const ViewNode* except) const {
  // The checks run in this order, so an empty name reports kViewNeedsName even though it would
  // also fail the later checks.
  if (name.empty()) return kViewNeedsName;
  if (name.find(kBackslash) != std::string::npos) return kViewNameHasBackslash;
  const ViewNode* same = FindNode(name);
  // `except` lets a rename keep the node's own name, including a change of case only.
  if (same && same != except) return kViewNameExists;
  return kViewOk;
}

ViewManager::Created ViewManager::CreateView(const std::string& name, ViewKind kind, ViewNode* parent) {
  Created created;
  if ((created.error = CheckName(name)) != kViewOk) return created;
  if (!IsViewKind(static_cast<uint32_t>(kind))) {
    created.error = kViewProtocolUnavailable;
    return created;
  }
  if (!parent) parent = root();
  auto node = std::make_unique<ViewNode>(name, parent, static_cast<uint32_t>(kind), kNewViewIcon);
  // On a failed write, the partly written key is removed so no typeless entry is left in the
  // profile.
  if (!node->WriteTypeAndIcon(profile_)) {
    profile_.DeleteProfileKey(node->RegistryPath());
    created.error = kViewRegistryError;
    return created;
  }
  created.node = AddNode(std::move(node), nullptr);
  // record_ is reloaded from the new TCP/IP view, the only kind OpenView accepts.
  if (kind == ViewKind::TcpIp) record_.Load(*created.node);
  Notify(kMsgViewsChanged, created.node);
  return created;
}

ViewManager::Created ViewManager::CreateDefaultView(const std::string& name, ViewKind kind) {
  const ProtocolDefaults* defaults = DefaultsOf(kind);
  if (!defaults || defaults->columns.empty()) return {kViewProtocolUnavailable, nullptr};
  // The name is checked before ProtocolFolder runs, so a rejected name does not create the
  // protocol folder as a side effect.
  if (int error = CheckName(name); error != kViewOk) return {error, nullptr};
  Created created = CreateView(name, kind, ProtocolFolder(kind));
  if (!created.node) return created;
  if (defaults->view_icon != kNewViewIcon) created.node->SetIcon(profile_, defaults->view_icon);
  // The defaults go through a separate ViewRecord. After SaveAll has written them, record_ is
  // reloaded from the profile, because CreateView loaded it before the defaults existed.
  ViewRecord settings(profile_);
  settings.Reset(*created.node);
  settings.SetColumns(defaults->columns);
  settings.SetSearchLocal(defaults->search_local);
  settings.SetSearchListed(defaults->search_listed);
  settings.SetSearchList(defaults->search_list);
  settings.SetSort({defaults->sort_column, false});
  settings.SaveAll();
  if (kind == ViewKind::TcpIp) record_.Load(*created.node);
  return created;
}

ViewManager::Created ViewManager::CreateFolder(const std::string& name, uint16_t icon, ViewNode* parent) {
  Created created;
  if ((created.error = CheckName(name)) != kViewOk) return created;
  if (!parent) parent = root();
  auto node = std::make_unique<ViewNode>(name, parent, static_cast<uint32_t>(ViewKind::Folder), icon);
  if (!node->WriteTypeAndIcon(profile_)) {
    created.error = kViewRegistryError;
    return created;
  }
  // Unlike views, a folder is placed right after its parent in nodes_.
  created.node = AddNode(std::move(node), parent);
  Notify(kMsgViewsChanged, created.node);
  return created;
}

ViewNode* ViewManager::ProtocolFolder(ViewKind kind) {
  const ProtocolDefaults* defaults = DefaultsOf(kind);
  if (!defaults) return root();
  const std::string name = res::LoadText(defaults->folder_name_id);
  // When the folder's name belongs to a view instead, the view goes under the root.
  if (ViewNode* existing = FindNode(name))
    return existing->type() == static_cast<uint32_t>(ViewKind::Folder) ? existing : root();
  Created folder = CreateFolder(name, defaults->folder_icon, root());
  return folder.node ? folder.node : root();
}

int ViewManager::Rename(ViewNode* node, const std::string& new_name) {
  // The root and a null node are refused with the same code that DeleteNode uses.
  if (!node || node == root()) return kViewCannotBeDeleted;
  if (new_name == node->name()) return kViewOk;
  if (int error = CheckName(new_name, node); error != kViewOk) return error;
  return MoveSubtree(node, node->parent(), new_name);
}

int ViewManager::Move(ViewNode* node, ViewNode* new_parent) {
  // Moving a node to the parent it already has succeeds without touching the profile.
  if (!node || !new_parent || node == root() || node->parent() == new_parent) return kViewOk;
  // Walks up from the target. Meeting the node itself means the target is the node or one of its
  // descendants.
  for (ViewNode* up = new_parent; up; up = up->parent())
    if (up == node) return kViewRegistryError;  // into its own subtree
  return MoveSubtree(node, new_parent, node->name());
}

int ViewManager::MoveSubtree(ViewNode* node, ViewNode* new_parent, const std::string& new_name) {
  const std::string from = profile_.SectionPath(node->RegistryPath());
  const std::string to = profile_.SectionPath(platform::JoinKeyPath(new_parent->RegistryPath(), new_name));
  // The in-memory name and parent change only after the profile key was moved, so a failed move
  // leaves both unchanged.
  if (!profile_.registry().MoveKey(from, to)) return kViewRegistryError;
  node->name_ = new_name;
  if (new_parent != node->parent_) {
    node->parent_->RemoveChild(node);
    node->parent_ = new_parent;
    new_parent->AddChild(node);
  }
  // Keeps the stored current view pointing at the renamed node, so ChooseStartView still finds it
  // by name.
  if (node == current_) profile_.WriteProfileString(kSectionGeneral, kValueCurrentView, new_name);
  Notify(kMsgViewsChanged, node);
  return kViewOk;
}

int ViewManager::DeleteNode(ViewNode* node) {
  if (!node || node == root()) return kViewCannotBeDeleted;
  if (!node->children().empty()) return kViewHasChildren;
  // The open view cannot be deleted, so current_ never points at an erased node.
  if (node == current_) return kViewIsOpen;
  // The engine's thread is joined before the key is removed and before the node is destroyed
  // below.
  if (node->engine()) node->engine()->StopAndJoin();
  if (!profile_.DeleteProfileKey(node->RegistryPath())) return kViewRegistryError;
  node->parent()->RemoveChild(node);
  // Erasing the unique_ptr destroys the node, so any pointer to it held elsewhere is no longer
  // valid.
  std::erase_if(nodes_, [&](const auto& n) { return n.get() == node; });
  Notify(kMsgViewsChanged, nullptr);
  return kViewOk;
}

void ViewManager::Notify(uint32_t message, ViewNode* node) {
  // The node pointer travels as an integer message parameter, with null for a deletion. Without a
  // main window, the notice is dropped.
  if (main_window_) main_window_->Post(message, reinterpret_cast<uintptr_t>(node));
}

}  // namespace views
