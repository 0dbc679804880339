/*
 * Scans the text byte by byte: a backslash is doubled, printable ASCII is copied, and a
 * well-formed UTF-8 character outside the C1 range is copied whole. Any other byte is escaped on
 * its own, and the scan resumes at the next byte, so a broken sequence is never swallowed.
 */
#include "platform/printable_text.h"

#include <cstdint>
#include <cstdio>

namespace platform {
namespace {

constexpr char32_t kFirstC1 = 0x80;
constexpr char32_t kLastC1 = 0x9F;

// The length of the well-formed UTF-8 sequence at the start of `text` (2 to
// 4), or 0 when there is none. `code` receives the character.
size_t Utf8Sequence(std::string_view text, char32_t& code) {
  const auto lead = static_cast<uint8_t>(text[0]);
  size_t length = 0;
  char32_t minimum = 0;
  // Lead bytes C0, C1 and F5 to FF never start a sequence; the minimum then rejects overlong forms
  // such as E0 80 80, which decodes to 0.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  if (code < minimum || code > 0x10FFFF || surrogate) return 0;
  return length;
}

void AppendEscape(std::string& out, uint8_t byte) {
  switch (byte) {
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      out += hex;
    }
  }
}

}  // namespace

std::string PrintableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto byte = static_cast<uint8_t>(text[0]);
    if (byte == '\\') {
      out += "\\\\";
      text.remove_prefix(1);
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += static_cast<char>(byte);
      text.remove_prefix(1);
    } else {
      char32_t code = 0;
      // Bytes below 0x80 reaching here are C0 controls or DEL and are always escaped.
      const size_t length = byte >= 0x80 ? Utf8Sequence(text, code) : 0;
      // For C2 85 the character is 0x85, a C1 control, so C2 becomes "\xc2". The lone 85 then has
      // no valid lead and becomes "\x85".
      if (length != 0 && !(code >= kFirstC1 && code <= kLastC1)) {
        out.append(text.substr(0, length));
        text.remove_prefix(length);
      } else {
        AppendEscape(out, byte);
        text.remove_prefix(1);
      }
    }
  }
  return out;
}

}  // namespace platform
