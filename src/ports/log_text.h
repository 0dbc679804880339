#pragma once
// The text a port's status window shows and saves: kept to the last ~1 MiB
// (older lines dropped, with a line that says so) and written to a file with
// CR LF line ends through a durable replace.

#include <cstddef>
#include <string>
#include <string_view>

namespace ports {

inline constexpr size_t kLogTextLimit = 1 << 20;
inline constexpr char kLogLinesDropped[] = "*** older log lines dropped ***";

// Appends `more` to `text`; when the result is longer than `limit`, the
// oldest whole lines go and the text starts with kLogLinesDropped.
void AppendBoundedLog(std::string& text, std::string_view more, size_t limit = kLogTextLimit);
// Every line end as CR LF: a lone LF or CR becomes CR LF, CR LF stays.
std::string WithCrLf(std::string_view text);
// Writes the text with CR LF line ends: the file holds the old or the new
// contents whole. False (errno set) when it could not be written.
bool SaveLogText(const std::string& path, std::string_view text);

}  // namespace ports
