/*
 * Parses names such as "COM7" into the number after the prefix.
 */
#include "platform/name_number.h"

namespace platform {

std::optional<int> NumberAfter(std::string_view name, std::string_view prefix) {
  // Nine digits reach at most 999999999, below INT_MAX; leading zeros pass, so "COM07" gives 7.
  constexpr size_t kMaxDigits = 9;  // stays inside int
  if (!name.starts_with(prefix)) return std::nullopt;
  std::string_view digits = name.substr(prefix.size());
  if (digits.empty() || digits.size() > kMaxDigits) return std::nullopt;
  int number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  return number;
}

}  // namespace platform
