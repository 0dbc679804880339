#pragma once
// Text from files and the network made safe to print on a terminal: control
// characters, DEL, C1 controls and bytes that are not UTF-8 become escapes,
// so they can neither move the cursor nor start a line of their own.

#include <string>
#include <string_view>

namespace platform {

// "\n" -> "\\n", "\x1b" -> "\\x1b", "\\" -> "\\\\"; printable ASCII and
// well-formed UTF-8 characters (other than C1 controls) stay as they are.
std::string PrintableText(std::string_view text);

}  // namespace platform
