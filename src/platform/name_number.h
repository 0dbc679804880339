#pragma once
// Names made of a fixed prefix and a decimal number: COM7, ttyS0.

#include <optional>
#include <string_view>

namespace platform {

// The number after `prefix` when `name` is exactly the prefix followed by 1-9 digits.
std::optional<int> NumberAfter(std::string_view name, std::string_view prefix);

}  // namespace platform
