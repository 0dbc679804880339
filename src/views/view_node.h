#pragma once
// One node of the view tree: the root, a folder or a view. All nodes are owned
// by the ViewManager's node list; parent and children are plain pointers into
// it. A node's settings live at its registry path below the application key:
// "Views" for the root, else the parent's path, "\" and the node's name.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "views/view_engine.h"
#include "views/view_kind.h"

namespace platform {
class Profile;
}

namespace views {

class ViewNode {
 public:
  ViewNode(std::string name, ViewNode* parent, uint32_t type, uint16_t icon)
      : name_(std::move(name)), parent_(parent), type_(type), icon_(icon) {}

  const std::string& name() const { return name_; }
  ViewNode* parent() const { return parent_; }
  const std::vector<ViewNode*>& children() const { return children_; }
  uint32_t type() const { return type_; }
  uint16_t icon() const { return icon_; }
  bool IsView() const { return IsViewKind(type_); }

  std::string RegistryPath() const;

  // Writes "Type" and then, if that worked, "Icons".
  bool WriteTypeAndIcon(platform::Profile& profile) const;
  // Stores the icon and writes "Icons".
  bool SetIcon(platform::Profile& profile, uint16_t icon);

  // The discovery engine, created on the first open of a TCP/IP view and kept
  // for the node's life.
  ViewEngine* engine() const { return engine_.get(); }
  void set_engine(std::unique_ptr<ViewEngine> engine) { engine_ = std::move(engine); }

 private:
  friend class ViewManager;
  void AddChild(ViewNode* child) { children_.push_back(child); }
  void RemoveChild(ViewNode* child);

  std::string name_;
  ViewNode* parent_;
  std::vector<ViewNode*> children_;
  uint32_t type_;
  uint16_t icon_;
  std::unique_ptr<ViewEngine> engine_;
};

// Value names of every node: "Type" and "Icons" from the string table.
std::string TypeValueName();
std::string IconsValueName();

}  // namespace views
