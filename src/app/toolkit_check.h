#pragma once
// The check that the widget toolkit found at run time is at least the one the
// program was built with (the stand-in for the common-controls version check).

#include <string_view>

namespace app {

// False only when both versions read as "major.minor[.patch]" and the run-time
// one is older. A version that does not read passes, as a library that cannot
// be asked for its version does.
bool ToolkitVersionSufficient(std::string_view runtime, std::string_view built);

}  // namespace app
