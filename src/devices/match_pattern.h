#pragma once
// Wildcard match of a whole value against a pattern, ignoring ASCII case: "*"
// stands for any run of characters, also an empty one; every other character
// stands for itself. An empty value matches only an empty pattern, so a filter
// value "*" hides devices that have no value in the column. The display
// filter's rule over platform::MatchWildcard, which the community lists use.

#include <string_view>

namespace devices {

bool MatchPattern(std::string_view value, std::string_view pattern);

}  // namespace devices
