#include "devices/match_pattern.h"

namespace devices {
namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

// Greedy scan with one backtrack point: on a miss after a "*", the star takes
// one more character of the value and matching resumes behind it. Linear in
// practice, never more than value length x pattern length steps.
bool MatchPattern(std::string_view value, std::string_view pattern) {
  if (value.empty()) return pattern.empty();
  size_t v = 0, p = 0;
  size_t star = std::string_view::npos, star_v = 0;
  while (v < value.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_v = v;
    } else if (p < pattern.size() && Upper(pattern[p]) == Upper(value[v])) {
      ++p;
      ++v;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      v = ++star_v;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace devices
