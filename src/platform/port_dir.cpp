#include "platform/port_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/name_number.h"

namespace platform {
namespace {

constexpr mode_t kPrivateDirMode = 0700;
constexpr mode_t kLockFileMode = 0600;

std::string LockPath(const std::string& dir, const std::string& name) {
  return dir + "/." + name + ".lock";
}

bool IsPortName(const std::string& name) { return NumberAfter(name, "COM").has_value(); }

// Opens and exclusively locks the lock file without waiting. Returns the fd or
// -1. An owner unlinks its lock file while it still holds the lock, so a lock
// taken on a file that is no longer (or not the one) at the path counts for
// nothing: two that both locked could each believe they own the port. Such a
// lock is dropped and the path tried again.
int TryLock(const std::string& lock_path) {
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    int fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kLockFileMode);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      int error = errno;
      close(fd);
      errno = error;
      return -1;
    }
    struct stat held {}, at_path {};
    if (fstat(fd, &held) == 0 && stat(lock_path.c_str(), &at_path) == 0 && held.st_dev == at_path.st_dev &&
        held.st_ino == at_path.st_ino)
      return fd;
    close(fd);
  }
  errno = EWOULDBLOCK;
  return -1;
}

// True when the link's owner is gone; then the link and its lock are removed.
bool RemoveIfStale(const std::string& dir, const std::string& name) {
  const std::string link = dir + "/" + name;
  struct stat st {};
  if (lstat(link.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  const std::string lock_path = LockPath(dir, name);
  int fd = TryLock(lock_path);
  if (fd < 0) return false;
  unlink(link.c_str());
  unlink(lock_path.c_str());
  close(fd);
  return true;
}

}  // namespace

std::string ResolvePortDir(const std::string& command_line_dir) {
  if (!command_line_dir.empty()) return command_line_dir;
  if (const char* dir = std::getenv("CORVANE_PORT_DIR"); dir && *dir) return dir;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
    return std::string(runtime) + "/corvane";
  return "/tmp/corvane-" + std::to_string(getuid());
}

int EnsurePortDir(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  if (st.st_uid != geteuid()) return EPERM;
  if ((st.st_mode & 07777) != kPrivateDirMode && chmod(dir.c_str(), kPrivateDirMode) != 0)
    return errno;
  return 0;
}

int RemoveStaleLinks(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) return 0;
  int removed = 0;
  while (dirent* entry = readdir(d)) {
    if (IsPortName(entry->d_name) && RemoveIfStale(dir, entry->d_name)) ++removed;
  }
  closedir(d);
  return removed;
}

std::unique_ptr<PortLink> PortLink::Make(const std::string& dir, const std::string& name,
                                         const std::string& target, int* error) {
  if (int e = EnsurePortDir(dir)) {
    *error = e;
    return nullptr;
  }
  const std::string lock_path = LockPath(dir, name);
  int lock_fd = TryLock(lock_path);
  if (lock_fd < 0) {
    *error = errno == EWOULDBLOCK ? EEXIST : errno;
    return nullptr;
  }
  // We hold the lock: whatever link is there was left by an owner that died.
  const std::string path = dir + "/" + name;
  unlink(path.c_str());
  if (symlink(target.c_str(), path.c_str()) != 0) {
    *error = errno;
    close(lock_fd);
    return nullptr;
  }
  return std::unique_ptr<PortLink>(new PortLink(path, lock_path, target, lock_fd));
}

PortLink::~PortLink() {
  // Remove only our own link: never one that a later owner made.
  char buffer[4096];
  ssize_t n = readlink(path_.c_str(), buffer, sizeof buffer);
  if (n >= 0 && std::string(buffer, static_cast<size_t>(n)) == target_) unlink(path_.c_str());
  unlink(lock_path_.c_str());
  close(lock_fd_);
}

}  // namespace platform
