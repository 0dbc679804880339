#pragma once
// The current vendor OID root: the enterprise subtree below which a device
// family keeps its own variables, chosen from the device's vendor tag before
// its groups are built. Member OIDs come from the string table: a text that
// starts with "." hangs below the root, any other is a complete OID.

#include <cstdint>
#include <functional>
#include <string>

namespace snmpmgr {

// The OID root of a vendor tag in the vendor table; null when the tag has none.
using VendorRootLookup = std::function<const std::string*(const std::string& tag)>;

// The root for a device of `tag`: the program's own family's subtree for the
// primary tag, the vendor table's root for another, `fallback` for a tag
// without a row.
std::string VendorRootFor(const std::string& tag, const VendorRootLookup& lookup, const std::string& fallback);

// The process-wide current root (the program's own family's until chosen).
std::string CurrentVendorRoot();
void SelectVendorRoot(const std::string& tag, const VendorRootLookup& lookup);

// The dotted OID of string `id` below `root`.
std::string MemberOid(uint32_t id, const std::string& root);

}  // namespace snmpmgr
