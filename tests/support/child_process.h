#pragma once
// A program started by a test (a peer such as ser2net, snmpd or socat, a
// client such as pyserial, or the program itself). Its standard output and
// standard error are captured apart; its standard input is a pipe. It is always
// stopped and reaped by its process id before the object goes: nothing else
// reaps orphans on these machines, and a stray daemon holds its port for the
// next test.
//
// Both output pipes are drained whenever the test waits or reads, so a child
// that writes much to one stream never blocks while the test reads the other.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace test_support {

class ChildProcess {
 public:
  using Duration = std::chrono::milliseconds;

  // Starts argv[0] (looked up in PATH) with the test's environment plus
  // `extra_env` ("NAME=value" entries, which win over inherited ones).
  explicit ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env = {}) {
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> env_text = Environment(extra_env);
    std::vector<char*> env;
    for (std::string& entry : env_text) env.push_back(entry.data());
    env.push_back(nullptr);
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), env.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    stderr_ = err[0];
    ::fcntl(stdout_, F_SETFL, O_NONBLOCK);
    ::fcntl(stderr_, F_SETFL, O_NONBLOCK);
  }
  ~ChildProcess() {
    Stop();
    for (int fd : {stdin_, stdout_, stderr_})
      if (fd >= 0) ::close(fd);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  bool running() {
    Reap(false);
    return pid_ > 0 && !exited_;
  }

  void Signal(int signal_number) {
    if (pid_ > 0 && !exited_) ::kill(pid_, signal_number);
  }
  // The exit status (128 + signal when killed), waiting at most `timeout`;
  // -1 when it is still running.
  int Wait(Duration timeout = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (pid_ > 0 && !Reap(false)) {
      if (std::chrono::steady_clock::now() >= end) return -1;
      Drain(Duration(5));
    }
    Drain(Duration(0));
    return status_;
  }
  // SIGTERM, then SIGKILL when it has not ended after `grace`; always reaps.
  int Stop(Duration grace = std::chrono::seconds(1)) {
    if (pid_ <= 0 || exited_) return status_;
    Signal(SIGTERM);
    if (Wait(grace) >= 0) return status_;
    Signal(SIGKILL);
    Reap(true);
    Drain(Duration(0));
    return status_;
  }

  void Write(const std::string& text) {
    [[maybe_unused]] ssize_t ignored = ::write(stdin_, text.data(), text.size());
  }
  void WriteLine(const std::string& line) { Write(line + "\n"); }
  void CloseStdin() {
    if (stdin_ >= 0) ::close(stdin_);
    stdin_ = -1;
  }

  // What each stream brought so far, without waiting.
  const std::string& Stdout() {
    Drain(Duration(0));
    return out_;
  }
  const std::string& Stderr() {
    Drain(Duration(0));
    return err_;
  }
  // Standard output so far plus what arrives until `done(output)` holds, the
  // stream ends or the time is up.
  const std::string& ReadUntil(const std::function<bool(const std::string&)>& done,
                               Duration timeout = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done(out_) && stdout_open_) {
      const auto left = std::chrono::duration_cast<Duration>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      Drain(left);
    }
    return out_;
  }
  const std::string& ReadUntilText(const std::string& text, Duration timeout = std::chrono::seconds(30)) {
    return ReadUntil([&](const std::string& out) { return out.find(text) != std::string::npos; }, timeout);
  }
  // Standard output until the program closes it (normally: ends).
  const std::string& ReadAll(Duration timeout = std::chrono::seconds(60)) {
    return ReadUntil([](const std::string&) { return false; }, timeout);
  }

 private:
  static std::vector<std::string> Environment(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      const std::string name = text.substr(0, text.find('=') + 1);
      bool replaced = false;
      for (const std::string& e : extra) replaced = replaced || e.rfind(name, 0) == 0;
      if (!replaced) env.push_back(text);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
  }

  // True once the child has ended (and is reaped).
  bool Reap(bool block) {
    if (pid_ <= 0 || exited_) return exited_;
    int status = 0;
    if (::waitpid(pid_, &status, block ? 0 : WNOHANG) == pid_) {
      exited_ = true;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return exited_;
  }

  // Waits at most `limit` for output on either stream and takes what is there.
  void Drain(Duration limit) {
    pollfd fds[2] = {{stdout_open_ ? stdout_ : -1, POLLIN, 0}, {stderr_open_ ? stderr_ : -1, POLLIN, 0}};
    if (!stdout_open_ && !stderr_open_) {
      if (limit.count() > 0) ::usleep(static_cast<useconds_t>(std::min<int64_t>(limit.count(), 5) * 1000));
      return;
    }
    if (::poll(fds, 2, static_cast<int>(limit.count())) <= 0) return;
    TakeFrom(stdout_, out_, stdout_open_);
    TakeFrom(stderr_, err_, stderr_open_);
  }
  static void TakeFrom(int fd, std::string& text, bool& open) {
    if (!open) return;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) {
        text.append(buffer, static_cast<size_t>(n));
        continue;
      }
      if (n == 0) open = false;
      return;
    }
  }

  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = -1;
  int stdin_ = -1, stdout_ = -1, stderr_ = -1;
  bool stdout_open_ = true, stderr_open_ = true;
  std::string out_, err_;
};

// Runs a program to its end (at most `timeout`, then it is stopped); its exit
// status (-1 when it had to be stopped) with each stream's text.
inline int RunToEnd(const std::vector<std::string>& argv, std::string* out, std::string* err = nullptr,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  ChildProcess process(argv);
  process.ReadAll(timeout);
  int status = process.Wait(std::chrono::milliseconds(timeout));
  if (status < 0) process.Stop();
  if (out) *out = process.Stdout();
  if (err) *err = process.Stderr();
  return status;
}

}  // namespace test_support
