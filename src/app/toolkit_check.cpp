/*
 * Compares the run-time and build-time toolkit versions numerically.
 */
#include "app/toolkit_check.h"

#include <array>
#include <charconv>
#include <optional>

namespace app {
namespace {

using Version = std::array<int, 3>;

std::optional<Version> ReadVersion(std::string_view text) {
  Version v{0, 0, 0};
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (size_t i = 0; i < v.size(); ++i) {
    auto [next, error] = std::from_chars(p, end, v[i]);
    if (error != std::errc()) return i >= 2 ? std::optional(v) : std::nullopt;
    p = next;
    if (p == end) return i >= 1 ? std::optional(v) : std::nullopt;
    if (*p != '.') return std::nullopt;
    ++p;
  }
  return p == end ? std::optional(v) : std::nullopt;
}

}  // namespace

bool ToolkitVersionSufficient(std::string_view runtime, std::string_view built) {
  auto have = ReadVersion(runtime);
  auto need = ReadVersion(built);
  if (!have || !need) return true;
  // The arrays compare lexicographically, so 5.15.2 is older than 6.2.0 and equal versions pass.
  return *have >= *need;
}

}  // namespace app
