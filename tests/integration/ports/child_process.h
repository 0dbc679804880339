#pragma once
// A peer program started by a test: its standard output is captured, its
// standard input is a pipe, and it is killed and waited for by its process id
// when the object goes (nothing else reaps it on these machines).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& argv) {
    int out[2], in[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(in[0]);
    stdout_ = out[0];
    stdin_ = in[1];
  }
  ~ChildProcess() {
    Kill(SIGKILL);
    Wait();
    if (stdout_ >= 0) ::close(stdout_);
    if (stdin_ >= 0) ::close(stdin_);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  void Kill(int signal_number) {
    if (pid_ > 0 && !exited_) ::kill(pid_, signal_number);
  }
  // The exit status (128 + signal when killed), waiting at most `timeout`;
  // -1 when it is still running.
  int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (pid_ > 0 && !exited_) {
      int status = 0;
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        exited_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (std::chrono::steady_clock::now() > end) return -1;
      ::usleep(5000);
    }
    return status_;
  }
  void WriteLine(const std::string& line) {
    const std::string text = line + "\n";
    [[maybe_unused]] ssize_t ignored = ::write(stdin_, text.data(), text.size());
  }
  // Output read so far plus what arrives until `done(output)` holds or the time is up.
  template <typename Done>
  const std::string& ReadUntil(Done done, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done(output_)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{stdout_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) != 1) break;
      char buffer[4096];
      const ssize_t n = ::read(stdout_, buffer, sizeof buffer);
      if (n <= 0) break;
      output_.append(buffer, static_cast<size_t>(n));
    }
    return output_;
  }
  const std::string& ReadAll(std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    return ReadUntil([](const std::string&) { return false; }, timeout);
  }
  const std::string& ReadUntilText(const std::string& text,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    return ReadUntil([&](const std::string& out) { return out.find(text) != std::string::npos; },
                     timeout);
  }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = -1;
  int stdout_ = -1;
  int stdin_ = -1;
  std::string output_;
};
