#pragma once
// The program's string table: every user-visible text, loaded by its id.

#include <cstdint>
#include <string>

#include "string_ids.h"

namespace res {

// The text of `id`, or nullptr when the table has no such entry.
const char* LoadString(uint32_t id);
// The text of `id`, or "" when the table has no such entry.
std::string LoadText(uint32_t id);

}  // namespace res
