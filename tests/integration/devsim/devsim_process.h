#pragma once
// corvane-devsim as a child process with a control socket; killed and waited
// for by its process id when the test ends.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"

class DevsimProcess {
 public:
  // prefix: words run before the simulator (for example "ip netns exec NS").
  DevsimProcess(std::vector<std::string> args, std::vector<std::string> prefix = {})
      : dir_(MakeDir()), socket_(dir_ + "/control"), process_(Argv(args, prefix, socket_)) {}

  ~DevsimProcess() {
    if (control_ >= 0) close(control_);
    Stop();
    unlink(socket_.c_str());
    rmdir(dir_.c_str());
  }

  // Sends SIGTERM and waits; SIGKILL when it does not end within 5 s. The exit status.
  int Stop() { return process_.Stop(std::chrono::seconds(5)); }

  // Waits (at most 10 s) until the control socket answers; false when the
  // simulator ended instead.
  bool Ready() {
    for (int i = 0; i < 1000; ++i) {
      if (!process_.running()) return false;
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
  static std::string MakeDir() {
    char pattern[] = "/tmp/devsim-test-XXXXXX";
    return mkdtemp(pattern) ? pattern : "/tmp";
  }
  static std::vector<std::string> Argv(const std::vector<std::string>& args, std::vector<std::string> argv,
                                       const std::string& socket) {
    argv.push_back(DEVSIM_BINARY);
    argv.insert(argv.end(), args.begin(), args.end());
    for (const char* extra : {"--no-stdin", "--control-socket"}) argv.push_back(extra);
    argv.push_back(socket);
    return argv;
  }

  std::string dir_, socket_;
  test_support::ChildProcess process_;
  int control_ = -1;
};
