#pragma once
// A port's log: the lines of driver events and traffic collected while
// logging is on, and their formats. The session writes lines on its port
// thread; the status window takes the collected text from any thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "ports/driver_control.h"

namespace ports {

// Every line begins with CR LF, so the first line of a log follows an empty one.
inline constexpr char kLogLineBreak[] = "\r\n";

std::string PortOpenedLine(const std::string& name);
std::string PortClosedLine(const std::string& name);
std::string GotBytesLine(int32_t count);
std::string PortReceivedLine(int32_t count);
std::string TelnetCommandLine(const uint8_t* command, size_t count);
std::string BaudRateLine(int32_t baud);
std::string LineControlLine(const LineControl& line);
std::string FlowControlLine(const FlowControl& flow);
std::string SpecialCharsLine(const SpecialChars& chars);
std::string TimeoutsLine(const Timeouts& timeouts);
std::string RtsLine(bool on);
std::string DtrLine(bool on);
std::string RingLine();
std::string DcbProcessedLine();
std::string DroppedLogLinesLine(uint64_t count);

class PortLog {
 public:
  // The pending text keeps about the newest this many bytes; older lines are
  // dropped, and one line in their place says so.
  static constexpr size_t kMaxPending = 1024 * 1024;

  // Called with each line as it is added (headless runs print them); the
  // lines then go to the observer only, not to the pending text.
  using Observer = std::function<void(const std::string& line)>;

  void SetLogging(bool on) { logging_ = on; }
  bool logging() const { return logging_; }
  void SetObserver(Observer observer) { observer_ = std::move(observer); }

  // Adds the line when logging is on.
  void Add(const std::string& line);
  // The lines collected since the last call, and empties them.
  std::string TakePending();
  std::string last_line() const;

 private:
  std::atomic<bool> logging_{false};  // switched by the status window
  Observer observer_;
  mutable std::mutex mutex_;
  void DropOldest();

  std::string pending_;
  uint64_t dropped_lines_ = 0;  // since the last TakePending
  std::string last_line_;
};

}  // namespace ports
