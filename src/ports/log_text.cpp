/*
 * Keeps a log text under a byte limit by dropping its oldest whole lines behind a marker line, and
 * saves it with CR LF line ends through a durable file replace.
 */
#include "ports/log_text.h"

#include "platform/file_util.h"

namespace ports {
namespace {

constexpr mode_t kLogFileMode = 0644;

}  // namespace

void AppendBoundedLog(std::string& text, std::string_view more, size_t limit) {
  text.append(more);
  if (text.size() <= limit) return;
  const std::string marker = std::string("\r\n") + kLogLinesDropped;
  // Cut at a line start so that no line is shown in part.
  size_t cut = text.size() - (limit > marker.size() ? limit - marker.size() : 0);
  // E.g. 150 bytes, limit 100, a 33-byte marker: the search starts at 83, and the tail from the
  // next CR LF is at most 67 bytes, so the result fits in 100.
  const size_t line_start = text.find("\r\n", cut);
  // With no CR LF at or past the cut, the marker replaces all of the text.
  cut = line_start == std::string::npos ? text.size() : line_start;
  text.replace(0, cut, marker);
}

std::string WithCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

bool SaveLogText(const std::string& path, std::string_view text) {
  return platform::ReplaceFileDurably(path, WithCrLf(text), kLogFileMode);
}

}  // namespace ports
