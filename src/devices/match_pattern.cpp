#include "devices/match_pattern.h"

#include "platform/wildcard.h"

namespace devices {

bool MatchPattern(std::string_view value, std::string_view pattern) {
  // The display filter hides a device without a value even from "*".
  if (value.empty()) return pattern.empty();
  return platform::MatchWildcard(pattern, value);
}

}  // namespace devices
