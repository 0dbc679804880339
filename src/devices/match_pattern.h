#pragma once
// Wildcard match of a whole value against a pattern, ignoring ASCII case: "*"
// stands for any run of characters, also an empty one; every other character
// stands for itself. An empty value matches only an empty pattern, so a filter
// value "*" hides devices that have no value in the column. Used by the
// display filter and the SNMP community lists.

#include <string_view>

namespace devices {

bool MatchPattern(std::string_view value, std::string_view pattern);

}  // namespace devices
