/*
 * Keeps the process-wide vendor OID root, loaded from the string table on first use and guarded by
 * one mutex, and builds member OIDs from string-table texts below a given root.
 */
#include "snmpmgr/vendor_root.h"

#include <mutex>

#include "res/string_table.h"

namespace snmpmgr {
namespace {

std::mutex g_root_mutex;

std::string& Root() {
  static std::string root = res::LoadText(res::kIdsVendorEnterpriseOid);
  return root;
}

}  // namespace

std::string VendorRootFor(const std::string& tag, const VendorRootLookup& lookup, const std::string& fallback) {
  if (tag == res::LoadText(res::kIdsPrimaryVendorTag)) return res::LoadText(res::kIdsVendorEnterpriseOid);
  const std::string* row = lookup ? lookup(tag) : nullptr;
  return row != nullptr ? *row : fallback;
}

std::string CurrentVendorRoot() {
  std::lock_guard lock(g_root_mutex);
  return Root();
}

void SelectVendorRoot(const std::string& tag, const VendorRootLookup& lookup) {
  std::lock_guard lock(g_root_mutex);
  // The current root is passed as the fallback, so a tag without a row leaves the root as it was.
  Root() = VendorRootFor(tag, lookup, Root());
}

std::string MemberOid(uint32_t id, const std::string& root) {
  const std::string text = res::LoadText(id);
  return !text.empty() && text[0] == '.' ? root + text : text;
}

}  // namespace snmpmgr
