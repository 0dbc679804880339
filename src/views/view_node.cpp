/*
 * Builds a node's registry path by walking up through its parents, and writes its "Type" and
 * "Icons" values through the profile. The value names come from the string table.
 */
#include "views/view_node.h"

#include <algorithm>

#include "platform/profile.h"
#include "platform/registry.h"
#include "res/string_table.h"

namespace views {

std::string TypeValueName() { return res::LoadText(res::kIdsTypeValue); }
std::string IconsValueName() { return res::LoadText(res::kIdsIconsValue); }

std::string ViewNode::RegistryPath() const {
  // The recursion goes as deep as the node does; the root has no parent, so its own name is the
  // first piece of every path.
  return parent_ ? platform::JoinKeyPath(parent_->RegistryPath(), name_) : name_;
}

bool ViewNode::WriteTypeAndIcon(platform::Profile& profile) const {
  const std::string path = RegistryPath();
  return profile.WriteProfileInt(path, TypeValueName(), type_) && profile.WriteProfileInt(path, IconsValueName(), icon_);
}

bool ViewNode::SetIcon(platform::Profile& profile, uint16_t icon) {
  icon_ = icon;
  return profile.WriteProfileInt(RegistryPath(), IconsValueName(), icon_);
}

void ViewNode::RemoveChild(ViewNode* child) { std::erase(children_, child); }

}  // namespace views
