/*
 * File helpers on raw POSIX calls: bounded reads of regular files, path splitting, creating
 * directories, following symbolic links, and replacing a file through a temporary file and a
 * rename. ReadRegularFile checks the open descriptor's type and size before reading, and
 * ReadOpenFile applies the cap again while it reads. ReplaceFileDurably and RemoveStrayTemporaries
 * use the same kTemporarySuffix naming, so the cleanup finds what an interrupted replacement left.
 */
#include "platform/file_util.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace platform {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit on a path's links
constexpr char kTemporarySuffix[] = ".tmp";

// Loops because write may take fewer bytes than asked; EINTR retries, and any other error stops
// with errno left for the caller.
bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Failures are ignored: the rename has already happened, and only its durability depends on this.
void SyncDirectory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Reads until the end or until more than `max_size` bytes came.
FileRead ReadOpenFile(int fd, size_t max_size) {
  FileRead result;
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {FileReadStatus::Unreadable, {}, errno};
    if (n == 0) break;
    // Checked before appending, so the text never goes past max_size; a file that grew past the
    // cap after fstat is reported TooLarge.
    if (result.text.size() + static_cast<size_t>(n) > max_size) return {FileReadStatus::TooLarge, {}, 0};
    result.text.append(buffer, static_cast<size_t>(n));
  }
  result.status = FileReadStatus::Ok;
  return result;
}

}  // namespace

FileRead ReadRegularFile(const std::string& path, size_t max_size) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // ENOENT is Missing; any other open failure, such as EACCES, is Unreadable with its errno.
  if (fd < 0) return {errno == ENOENT ? FileReadStatus::Missing : FileReadStatus::Unreadable, {}, errno};
  struct stat st;
  FileRead result;
  if (::fstat(fd, &st) != 0)
    result = {FileReadStatus::Unreadable, {}, errno};
  else if (!S_ISREG(st.st_mode))
    result = {FileReadStatus::NotRegular, {}, 0};
  else if (static_cast<unsigned long long>(st.st_size) > max_size)
    result = {FileReadStatus::TooLarge, {}, 0};
  else
    result = ReadOpenFile(fd, max_size);  // the file may grow while it is read
  ::close(fd);
  return result;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  FileRead read = ReadRegularFile(path);
  if (read.status != FileReadStatus::Ok) return std::nullopt;
  return std::move(read.text);
}

bool PathExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

std::string ParentDirectory(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool MakeDirectories(const std::string& dir, mode_t mode) {
  struct stat st;
  // Something that exists but is no directory fails with ENOTDIR.
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
    return false;
  }
  std::string parent = ParentDirectory(dir);
  // The parent of "/" and "." is itself, which ends the recursion there.
  if (parent != dir && !MakeDirectories(parent, mode)) return false;
  // EEXIST counts as success, since the directory can appear between the stat and the mkdir.
  return ::mkdir(dir.c_str(), mode) == 0 || errno == EEXIST;
}

std::string FollowLinks(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(current.c_str(), target, sizeof target - 1);
    if (n < 0) return current;  // not a link (or gone): this is the file
    std::string next(target, static_cast<size_t>(n));
    // A relative target resolves against the link's directory: link a/b pointing to c gives a/c.
    current = next.starts_with('/') ? next : ParentDirectory(current) + "/" + next;
  }
  // After 40 hops the last path is returned as it is, even if it is still a link.
  return current;
}

bool ReplaceFileDurably(const std::string& path, const std::string& text, mode_t mode) {
  // mkostemp replaces the six X characters, so the name takes the form "<path>.tmp-" plus six
  // characters.
  std::string temp = path + kTemporarySuffix + "-XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // O_CREAT | O_EXCL, mode 0600
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
  // errno is saved before close, which may change it, so the caller sees the first failure's
  // cause.
  int saved_errno = errno;
  ::close(fd);
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    // When writing succeeded, the failure was the rename's, so its errno is kept instead.
    if (ok) saved_errno = errno;
    ::unlink(temp.c_str());
    errno = saved_errno;
    return false;
  }
  // Synced after the rename so that the new directory entry itself survives a crash.
  SyncDirectory(ParentDirectory(path));
  return true;
}

void RemoveStrayTemporaries(const std::string& path) {
  const std::string dir = ParentDirectory(path);
  const std::string stray = BaseName(path) + kTemporarySuffix;
  DIR* listing = ::opendir(dir.c_str());
  if (listing == nullptr) return;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    // Matches "<name>.tmp" exactly, or "<name>.tmp-" followed by anything; "<name>.tmpx" stays.
    if (name == stray || (name.starts_with(stray) && name.size() > stray.size() && name[stray.size()] == '-'))
      ::unlinkat(::dirfd(listing), entry->d_name, 0);
  }
  ::closedir(listing);
}

}  // namespace platform
