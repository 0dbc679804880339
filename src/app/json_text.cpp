#include "app/json_text.h"

#include <cstdio>

namespace app {

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  // unsigned char keeps bytes above 0x7F out of the control-byte test.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);  // bytes above 0x7F pass as they are
    }
  }
  return out + "\"";
}

}  // namespace app
