/*
 * Thin wrappers over POSIX calls for the process's id, user, executable path, environment,
 * descriptor limit and error texts.
 */
#include "platform/process.h"

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

std::atomic<int32_t> g_self{0};

}  // namespace

int32_t CurrentProcessId() {
  // The static initializer runs once, thread-safely; the atfork child handler refreshes the cached
  // id in every forked child.
  static const bool registered = [] {
    pthread_atfork(nullptr, nullptr, [] { g_self = static_cast<int32_t>(getpid()); });
    g_self = static_cast<int32_t>(getpid());
    return true;
  }();
  (void)registered;
  return g_self;
}

bool ProcessAlive(int32_t pid) {
  // kill with 0 or a negative id targets process groups, so such ids are refused first.
  if (pid <= 0) return false;
  if (pid == CurrentProcessId()) return true;
  // EPERM: the process exists but belongs to someone else.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

uint32_t CurrentUserId() { return static_cast<uint32_t>(::getuid()); }

std::string CurrentExecutablePath() {
  char buffer[PATH_MAX];
  // readlink does not NUL-terminate, so the string is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void SetEnvironmentVariable(const std::string& name, const std::string& value) {
  ::setenv(name.c_str(), value.c_str(), 1);
}

uint64_t RaiseOpenFileLimit() {
  rlimit limit{};
  // 0 means the limit could not be read.
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    // When raising fails, the old soft limit is returned.
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return static_cast<uint64_t>(limit.rlim_cur);
}

std::string SystemErrorText(int error) {
  char buffer[256] = {};
  // The GNU strerror_r returns the text, which need not be in the buffer.
  return ::strerror_r(error, buffer, sizeof buffer);
}

}  // namespace platform
