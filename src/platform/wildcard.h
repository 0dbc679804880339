#pragma once
// Name patterns as the program's filters and community lists take them: '*'
// stands for any run of characters (also none), every other character matches
// itself without regard to case.

#include <string_view>

namespace platform {

bool MatchWildcard(std::string_view pattern, std::string_view text);

}  // namespace platform
