#pragma once
// printf-style formatting into a std::string, for the program's texts that
// carry printf formats.

#include <string>

namespace ports {

__attribute__((format(printf, 1, 2))) std::string FormatText(const char* format, ...);

}  // namespace ports
