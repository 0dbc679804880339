/*
 * Looks up user-visible texts by numeric id with a binary search over a constant table built from
 * an included entry list. The static_assert keeps the search valid by requiring ascending ids, and
 * LoadText turns a missing id into an empty string.
 */
#include "string_table.h"

#include <algorithm>
#include <iterator>

namespace res {
namespace {

struct Entry {
  uint32_t id;
  const char* text;
};

constexpr Entry kTable[] = {
#include "string_table_entries.inc"
};

static_assert(std::ranges::is_sorted(kTable, {}, &Entry::id), "the table is searched by id");

}  // namespace

const char* LoadString(uint32_t id) {
  auto it = std::ranges::lower_bound(kTable, id, {}, &Entry::id);
  return it != std::end(kTable) && it->id == id ? it->text : nullptr;
}

std::string LoadText(uint32_t id) {
  const char* text = LoadString(id);
  return text ? text : "";
}

}  // namespace res
