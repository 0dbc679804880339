#pragma once
// Small file helpers shared by the settings file and the INI files.

#include <cstddef>
#include <optional>
#include <string>
#include <sys/types.h>

namespace platform {

// What a file may hold at most before it is taken for something else than a
// settings or INI file.
inline constexpr size_t kMaxTextFileSize = size_t{64} << 20;

enum class FileReadStatus { Ok, Missing, NotRegular, TooLarge, Unreadable };

struct FileRead {
  FileReadStatus status = FileReadStatus::Missing;
  std::string text;  // FileReadStatus::Ok only
  int error = 0;     // errno of a Unreadable file
};

// Reads a regular file of at most `max_size` bytes. Anything else (a device,
// a FIFO, a folder) is not read at all: opening does not wait and reading
// never goes beyond the cap.
FileRead ReadRegularFile(const std::string& path, size_t max_size = kMaxTextFileSize);
// The whole regular file within kMaxTextFileSize, or nullopt when it is
// missing, too large, not a regular file or cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);
// True when `path` names something (links followed: a dangling link is nothing).
bool PathExists(const std::string& path);
// True when `path` names a regular file (links followed).
bool IsRegularFile(const std::string& path);
// Removes the file (or link) `path`. True when it was removed.
bool RemoveFile(const std::string& path);
// "a/b/c" -> "a/b"; "c" -> "."; "/c" -> "/".
std::string ParentDirectory(const std::string& path);
// "a/b/c" -> "c".
std::string BaseName(const std::string& path);
// Creates `dir` and its missing parents with `mode`. True when it exists afterwards.
bool MakeDirectories(const std::string& dir, mode_t mode);
// The file a path finally names: symbolic links followed (also a link whose
// target does not exist yet), at most 40 of them; the path itself when it is
// not a link.
std::string FollowLinks(const std::string& path);
// Writes `text` to a new temporary file beside `path` ("<path>.tmp-XXXXXX",
// created exclusively with mode 0600, so a planted link or file is never
// written through), sets `mode`, fsyncs it, renames it over `path` and fsyncs
// the directory: afterwards `path` holds either its old or its new contents
// whole, whatever happens to the process. False (errno set) on failure.
bool ReplaceFileDurably(const std::string& path, const std::string& text, mode_t mode);
// Removes what killed writers of `path` left: "<path>.tmp" and
// "<path>.tmp-*". Only for a caller that holds the lock under which every
// writer of `path` works, so that no live temporary file is taken.
void RemoveStrayTemporaries(const std::string& path);

}  // namespace platform
