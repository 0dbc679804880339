#pragma once
// A program started by a test (snmpd, snmptrap, dumpcap, corvane-snmp) and
// always stopped and reaped by its process id before the test ends.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace snmp_integration {

class PeerProcess {
 public:
  // Starts `argv` with standard output and error going to `log_path`
  // (standard error to /dev/null when `keep_stderr` is false).
  PeerProcess(const std::vector<std::string>& argv, const std::string& log_path, bool keep_stderr = true)
      : log_path_(log_path) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      const int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int null = open("/dev/null", O_RDWR);
      dup2(log, STDOUT_FILENO);
      dup2(keep_stderr ? log : null, STDERR_FILENO);
      dup2(null, STDIN_FILENO);
      execvp(args[0], args.data());
      _exit(127);
    }
  }
  ~PeerProcess() { Stop(); }
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  // Waits up to `timeout` for the process to end by itself; its exit status,
  // or -1 when it is still running.
  int Wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (pid_ > 0) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (std::chrono::steady_clock::now() >= deadline) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status_;
  }

  // SIGTERM, then SIGKILL after a second; always reaps.
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (Wait(std::chrono::seconds(1)) >= 0) return;
    kill(pid_, SIGKILL);
    Wait(std::chrono::seconds(5));
  }

  std::string Output() const {
    std::ifstream in(log_path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  std::string log_path_;
};

// Runs a program to its end (at most `timeout`); its exit status and output.
inline int RunToEnd(const std::vector<std::string>& argv, const std::string& log_path, std::string& output,
                    bool keep_stderr = true, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  PeerProcess process(argv, log_path, keep_stderr);
  const int status = process.Wait(timeout);
  process.Stop();
  output = process.Output();
  return status;
}

// corvane-snmp of this build: it lands in the same directory as the tests.
inline std::string ToolPath() {
  const char* bin = std::getenv("CORVANE_BIN_DIR");
  const std::filesystem::path dir =
      bin != nullptr ? std::filesystem::path(bin) : std::filesystem::read_symlink("/proc/self/exe").parent_path();
  return (dir / "corvane-snmp").string();
}

}  // namespace snmp_integration
