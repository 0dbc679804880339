#pragma once
// The directory that holds the virtual ports' links (<dir>/COM7 -> /dev/pts/N).
// Each link has a lock file beside it that its owner holds while the port
// exists, so a link left by a process that died is told apart from a live one
// even after the kernel hands the same pty number to someone else.

#include <memory>
#include <string>

namespace platform {

// The port directory: the command line's choice when not empty, else
// $CORVANE_PORT_DIR, else $XDG_RUNTIME_DIR/corvane, else /tmp/corvane-<uid>.
std::string ResolvePortDir(const std::string& command_line_dir);

// Creates the directory when missing and makes it private (0700). Refuses a
// directory that is a symlink or belongs to another user. Returns 0 or an errno value.
int EnsurePortDir(const std::string& dir);

// Removes the links (and their lock files) whose owner is gone. Returns how many.
int RemoveStaleLinks(const std::string& dir);

// A link to a pty held for the life of the object; removed with it.
class PortLink {
 public:
  // Makes <dir>/<name> point at target, replacing a stale link. Fails with
  // EEXIST when a live port of that name exists. On failure returns nullptr and
  // sets *error.
  static std::unique_ptr<PortLink> Make(const std::string& dir, const std::string& name,
                                        const std::string& target, int* error);
  ~PortLink();
  PortLink(const PortLink&) = delete;
  PortLink& operator=(const PortLink&) = delete;
  const std::string& path() const { return path_; }

 private:
  PortLink(std::string path, std::string lock_path, std::string target, int lock_fd)
      : path_(std::move(path)), lock_path_(std::move(lock_path)), target_(std::move(target)),
        lock_fd_(lock_fd) {}
  std::string path_, lock_path_, target_;
  int lock_fd_;
};

}  // namespace platform
