/*
 * Forks and execs a program with its standard output on a pipe whose read end the parent keeps.
 * WaitForOutput polls and reads that end until a text shows up. Stop, also run by the destructor,
 * signals the child, reaps it and closes the pipe. The argument array is built before the fork,
 * and the child asks for SIGTERM on the parent's death and leaves at once if the parent is already
 * gone.
 */
#include "platform/child_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/process.h"

namespace platform {
namespace {

constexpr auto kReapPoll = std::chrono::milliseconds(10);
constexpr int kCannotRun = 127;

}  // namespace

ChildProgram::ChildProgram(const std::string& program, const std::vector<std::string>& args) {
  // Built before the fork: the child of a threaded process may only make
  // async-signal-safe calls, which allocating is not.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int pipe_fds[2];
  // Both ends are close-on-exec. The child's dup2 copy on stdout survives exec, and the parent
  // closes its write end below, so the read end sees end of file once the child's output closes.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    error_ = SystemErrorText(errno);
    return;
  }
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    error_ = SystemErrorText(errno);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    return;
  }
  if (pid == 0) {
    // Ends with this process, even when it dies without cleaning up; and at
    // once when it died before the signal was asked for.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // A different parent means the original one died between the fork and the prctl, so the death
    // signal would never arrive.
    if (::getppid() != parent) ::_exit(1);
    ::dup2(pipe_fds[1], STDOUT_FILENO);
    ::execv(program.c_str(), argv.data());
    ::_exit(kCannotRun);
  }
  ::close(pipe_fds[1]);
  pid_ = static_cast<int32_t>(pid);
  output_ = pipe_fds[0];
}

ChildProgram::~ChildProgram() { Stop(); }

ChildProgram::OutputWait ChildProgram::WaitForOutput(std::string_view text, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string seen;
  // The whole text read so far is searched, so a match split across two reads is still found.
  while (seen.find(text) == std::string::npos) {
    if (output_ < 0) return OutputWait::kEnded;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{output_, POLLIN, 0};
    // A poll that fails also counts as a timeout.
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return OutputWait::kTimedOut;
    char buffer[256];
    const ssize_t n = ::read(output_, buffer, sizeof buffer);
    if (n <= 0) return OutputWait::kEnded;
    seen.append(buffer, static_cast<size_t>(n));
  }
  return OutputWait::kSeen;
}

void ChildProgram::Stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + kStopGrace;
    // Checks every 10 ms for up to kStopGrace (3 s), then kills with SIGKILL and waits without
    // WNOHANG.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(kReapPoll);
    }
    pid_ = 0;
  }
  if (output_ >= 0) ::close(output_);
  output_ = -1;
}

}  // namespace platform
