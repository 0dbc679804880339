#pragma once
// Fills the printf-style placeholders of a string-table text (%s, %d, %i, %u;
// "%%" is a percent sign) with already formatted arguments, in order. Safe for
// any text: a placeholder without an argument becomes empty, an unknown one
// stays as written.

#include <string>
#include <string_view>
#include <vector>

namespace res {

std::string FormatText(std::string_view format, const std::vector<std::string>& args);

}  // namespace res
