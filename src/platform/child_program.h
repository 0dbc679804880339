#pragma once
// A program run as this process's child that never outlives it: stopped
// (SIGTERM, then SIGKILL when it has not ended within a grace time) and reaped
// when the object goes, and sent SIGTERM by the system when this process dies
// without cleaning up (a crash, SIGKILL). Its standard output is a pipe that
// this process reads; the other streams are this process's own.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class ChildProgram {
 public:
  static constexpr std::chrono::milliseconds kStopGrace{3000};

  // Starts `program` (a path; PATH is not searched) with `args`. pid() is 0
  // and error() says why when it could not be started. A program that cannot
  // be run ends at once with status 127.
  ChildProgram(const std::string& program, const std::vector<std::string>& args);
  ~ChildProgram();
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  int32_t pid() const { return pid_; }
  const std::string& error() const { return error_; }

  enum class OutputWait { kSeen, kTimedOut, kEnded };
  // Reads the child's standard output until `text` appears in what this call
  // reads:
  // kEnded when the output closes first (the child ended), kTimedOut when
  // `timeout` passes first.
  OutputWait WaitForOutput(std::string_view text, std::chrono::milliseconds timeout);

  // Ends the child (SIGTERM, SIGKILL after kStopGrace) and reaps it; pid() is
  // 0 afterwards. Nothing when it is not running.
  void Stop();

 private:
  int32_t pid_ = 0;
  int output_ = -1;
  std::string error_;
};

}  // namespace platform
