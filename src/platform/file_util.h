#pragma once
// Small file helpers shared by the settings file and the INI files.

#include <optional>
#include <string>
#include <sys/types.h>

namespace platform {

// The whole file, or nullopt when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::string& path);
// "a/b/c" -> "a/b"; "c" -> "."; "/c" -> "/".
std::string ParentDirectory(const std::string& path);
// Creates `dir` and its missing parents with `mode`. True when it exists afterwards.
bool MakeDirectories(const std::string& dir, mode_t mode);
// Writes `text` to "<path>.tmp" with `mode`, fsyncs it, renames it over `path`
// and fsyncs the directory: afterwards `path` holds either its old or its new
// contents whole, whatever happens to the process. False (errno set) on failure.
bool ReplaceFileDurably(const std::string& path, const std::string& text, mode_t mode);

}  // namespace platform
