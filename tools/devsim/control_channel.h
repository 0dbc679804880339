#pragma once
// Control command lines from standard input (answered on standard output) and
// from clients of a UNIX stream socket (answered on the same connection).

#include <functional>
#include <map>
#include <string>

#include "platform/event_loop.h"

namespace devsim {

class ControlChannel {
 public:
  using Executor = std::function<std::string(const std::string& line)>;
  ControlChannel(platform::EventLoop& loop, Executor execute) : loop_(loop), execute_(std::move(execute)) {}
  ~ControlChannel();
  ControlChannel(const ControlChannel&) = delete;
  ControlChannel& operator=(const ControlChannel&) = delete;

  // Nothing happens when standard input cannot be watched (a regular file).
  void WatchStdin();
  std::string Listen(const std::string& path);

 private:
  void OnReadable(int fd, int answerFd);
  void Drop(int fd);

  platform::EventLoop& loop_;
  Executor execute_;
  int listener_ = -1;
  std::string path_;
  std::map<int, std::string> partialLines_;
};

}  // namespace devsim
