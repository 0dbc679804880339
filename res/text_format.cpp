/*
 * Scans the format once, copying characters: a % followed by s, d, i or u takes the next argument,
 * "%%" gives one %, and any other % is copied unchanged.
 */
#include "text_format.h"

namespace res {

std::string FormatText(std::string_view format, const std::vector<std::string>& args) {
  std::string out;
  size_t next_arg = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    char spec = i + 1 < format.size() ? format[i + 1] : '\0';
    if (c != '%' || (spec != 's' && spec != 'd' && spec != 'i' && spec != 'u' && spec != '%')) {
      out += c;
      continue;
    }
    ++i;
    if (spec == '%')
      out += '%';
    else if (next_arg < args.size())
      out += args[next_arg++];
  }
  return out;
}

}  // namespace res
