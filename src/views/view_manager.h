#pragma once
// Owns the tree of views and folders, the open view's ViewRecord and, through
// the nodes, each view's discovery engine. Runs on the user-interface thread.
//
// The tree is stored under the section "Views" of the application key: every
// node is a key with the DWORDs "Type" and "Icons"; the name of the view opened
// last is "General\CurrentView". Node names are unique among all nodes without
// regard to case (the settings store's keys are case-insensitive).
//
// Messages to the main window's target (wParam/lParam 0 unless said):
//   kMsgViewChanged (0x800A)   after OpenView made a view current
//   kMsgViewsChanged (0x800D)  after a node was created, renamed, moved or
//                              deleted; wParam = the node (null after a delete)

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/message_target.h"
#include "views/view_node.h"
#include "views/view_record.h"

namespace platform {
class Profile;
}

namespace views {

inline constexpr uint32_t kMsgViewChanged = platform::kWmApp + 0x0A;
inline constexpr uint32_t kMsgSelectCurrentView = platform::kWmApp + 0x0B;
inline constexpr uint32_t kMsgViewTreeShown = platform::kWmApp + 0x0C;
inline constexpr uint32_t kMsgViewsChanged = platform::kWmApp + 0x0D;

inline constexpr char kSectionGeneral[] = "General";
inline constexpr char kValueCurrentView[] = "CurrentView";
inline constexpr char kDefaultCurrentView[] = "All Print Servers";
inline constexpr uint16_t kNewViewIcon = 16;

// Result codes (0 = done); the numbers are the string ids of the messages.
enum ViewError : int {
  kViewOk = 0,
  kViewIsOpen = 5036,              // the current view cannot be deleted
  kViewCannotBeDeleted = 5501,     // the root
  kViewNameExists = 5505,
  kViewNeedsName = 5507,
  kViewProtocolUnavailable = 5508,
  kViewNameHasBackslash = 5509,
  kViewRegistryError = 5510,
  kViewHasChildren = 5514,
};

class ViewManager {
 public:
  using EngineFactory = std::function<std::unique_ptr<ViewEngine>(ViewNode&)>;

  // `factory` makes the engine of a TCP/IP view on its first open (may be
  // empty: views then open without an engine). `main_window` may be null.
  ViewManager(platform::Profile& profile, platform::MessageTarget* main_window, EngineFactory factory);
  // Stops every running search first.
  ~ViewManager();
  ViewManager(const ViewManager&) = delete;
  ViewManager& operator=(const ViewManager&) = delete;

  // Reads the tree from the settings (a node whose Type or Icons cannot be
  // read is skipped with its subtree). Replaces any tree loaded before.
  void LoadTree();

  // Every node, root first, in load or creation order.
  const std::vector<std::unique_ptr<ViewNode>>& nodes() const { return nodes_; }
  ViewNode* root() const { return nodes_.empty() ? nullptr : nodes_.front().get(); }
  ViewNode* current() const { return current_; }
  ViewRecord& record() { return record_; }
  // The views (type above 5) in node-list order.
  std::vector<ViewNode*> Views() const;
  // The node with that name, compared without regard to case; null if none.
  ViewNode* FindNode(const std::string& name) const;

  // The view named by "General\CurrentView" (exactly), else the first TCP/IP
  // view, else the first view;
  // null when there is no view (the caller then offers to create one, 5511).
  ViewNode* ChooseStartView();

  enum class OpenAction { Nothing, Relayout, NewSearch };
  struct OpenResult {
    int error = kViewOk;  // kViewProtocolUnavailable when the view cannot load
    OpenAction action = OpenAction::Nothing;
  };
  // Makes `node` current (loads it, stores its name as CurrentView) and says
  // what the list must do: with `refresh`, re-lay the rows from the devices
  // already known when the engine existed before (and not `force`), else
  // search anew. Posts kMsgViewChanged unless nothing happened.
  OpenResult OpenView(ViewNode* node, bool refresh, bool force);

  // 0, kViewNeedsName, kViewNameHasBackslash or kViewNameExists (`except`
  // may keep its own name, in any case).
  int CheckName(const std::string& name, const ViewNode* except = nullptr) const;

  struct Created {
    int error = kViewOk;
    ViewNode* node = nullptr;
  };
  // A view of `kind` under `parent` (the root when null), icon 16, Type and
  // Icons written; the record is loaded from it when it is a TCP/IP view.
  Created CreateView(const std::string& name, ViewKind kind, ViewNode* parent);
  // A new view in its protocol's folder with the protocol's default settings;
  // kViewProtocolUnavailable for IPX.
  Created CreateDefaultView(const std::string& name, ViewKind kind);
  // A folder (type 2) under `parent`, inserted right after the parent.
  Created CreateFolder(const std::string& name, uint16_t icon, ViewNode* parent);
  // The folder named after the protocol ("TCP/IP" ...), created under the
  // root when missing; the root when a node of that name is not a folder.
  ViewNode* ProtocolFolder(ViewKind kind);

  // Both move the node's registry subtree in one write; on failure nothing
  // changes (kViewRegistryError, or a name error for Rename). A rename that
  // changes only the case works.
  int Rename(ViewNode* node, const std::string& new_name);
  int Move(ViewNode* node, ViewNode* new_parent);
  // Stops and joins the node's search, then deletes the node and its key.
  // The root (kViewCannotBeDeleted), a node with children
  // (kViewHasChildren) and the open view (kViewIsOpen) are refused.
  int DeleteNode(ViewNode* node);

 private:
  void LoadChildren(ViewNode* parent);
  ViewNode* AddNode(std::unique_ptr<ViewNode> node, ViewNode* insert_after);
  int MoveSubtree(ViewNode* node, ViewNode* new_parent, const std::string& new_name);
  void Notify(uint32_t message, ViewNode* node);

  platform::Profile& profile_;
  platform::MessageTarget* main_window_;
  EngineFactory factory_;
  std::vector<std::unique_ptr<ViewNode>> nodes_;
  ViewNode* current_ = nullptr;
  ViewRecord record_;
};

}  // namespace views
