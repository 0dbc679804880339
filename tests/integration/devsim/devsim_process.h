#pragma once
// corvane-devsim as a child process with a control socket; killed and waited
// for by its process id when the test ends.

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

class DevsimProcess {
 public:
  // prefix: words run before the simulator (for example "ip netns exec NS").
  DevsimProcess(std::vector<std::string> args, std::vector<std::string> prefix = {}) {
    char pattern[] = "/tmp/devsim-test-XXXXXX";
    dir_ = mkdtemp(pattern) ? pattern : "/tmp";
    socket_ = dir_ + "/control";
    std::vector<std::string> argv = prefix;
    argv.push_back(DEVSIM_BINARY);
    argv.insert(argv.end(), args.begin(), args.end());
    for (const char* extra : {"--no-stdin", "--control-socket"}) argv.push_back(extra);
    argv.push_back(socket_);
    pid_ = fork();
    if (pid_ == 0) {
      int null = open("/dev/null", O_RDWR);
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      std::vector<char*> raw;
      for (auto& a : argv) raw.push_back(a.data());
      raw.push_back(nullptr);
      execvp(raw[0], raw.data());
      _exit(127);
    }
  }

  ~DevsimProcess() {
    if (control_ >= 0) close(control_);
    Stop();
    unlink(socket_.c_str());
    rmdir(dir_.c_str());
  }

  // Sends SIGTERM and waits; SIGKILL when it does not end within 5 s.
  int Stop() {
    if (pid_ <= 0) return status_;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 500; ++i) {
      if (waitpid(pid_, &status_, WNOHANG) == pid_) {
        pid_ = -1;
        return status_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
    pid_ = -1;
    return status_;
  }

  // Waits (at most 10 s) until the control socket answers; false when the
  // simulator ended instead.
  bool Ready() {
    for (int i = 0; i < 1000; ++i) {
      if (waitpid(pid_, &status_, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      control_ = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, socket_.c_str(), sizeof address.sun_path - 1);
      if (connect(control_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return true;
      close(control_);
      control_ = -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // One command; the answer up to and including its "ok" or "error" line.
  std::string Command(const std::string& line) {
    std::string text = line + "\n";
    if (write(control_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return "write failed";
    std::string answer;
    char c;
    std::string current;
    while (read(control_, &c, 1) == 1) {
      answer += c;
      if (c != '\n') {
        current += c;
        continue;
      }
      if (current == "ok" || current.rfind("error", 0) == 0) break;
      current.clear();
    }
    return answer;
  }

  const std::string& Dir() const { return dir_; }

 private:
  std::string dir_, socket_;
  pid_t pid_ = -1;
  int status_ = 0;
  int control_ = -1;
};
