#pragma once
// The one way a failure is explained to the user: one or two (code, category)
// pairs become one line ending in a code tag such as (WS10061,IP5017), shown in
// a warning box and, when General\Log is 1, appended to the error log.
//
//   ReportError(10061, ErrorCategory::Winsock, 5017, ErrorCategory::Ip);
//   -> "Winsock Error. Cannot connect the socket. (WS10061,IP5017)", title "Windows Sockets Error"
//
// A second code of 2, or (3161, Snmp), is a cancelled operation: nothing is
// shown or logged. Callable from any thread; the box is shown by the
// user-interface thread and the call returns its answer.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace app {

enum class ErrorCategory : uint32_t {
  None = 0,
  Ip = 1,
  View = 2,
  Winsock = 3,
  Snmp = 4,
  NetWare = 5,
  SerialPort = 6,
  Windows = 7,
  Vines = 8,
};

// The second codes that mean "the user pressed Cancel".
inline constexpr uint32_t kCancelledCode = 2;
inline constexpr uint32_t kSnmpCancelledCode = 3161;

struct ErrorReport {
  std::string text;
  std::string title;
};

// The message and box title for the pairs (no suppression, no side effects).
ErrorReport ComposeErrorReport(uint32_t code1, ErrorCategory category1, uint32_t code2, ErrorCategory category2);
bool IsCancelledOperation(uint32_t code2, ErrorCategory category2);

// The reporting with its log switch, which is read once, on the first report
// that is not suppressed, and then kept.
class ErrorReporter {
 public:
  // `read_log_switch` gives General\Log; `log_path` is the error log file.
  ErrorReporter(std::function<uint32_t()> read_log_switch, std::string log_path);
  int Report(uint32_t code1, ErrorCategory category1, uint32_t code2, ErrorCategory category2, bool show);

 private:
  bool LoggingOn();

  static constexpr int kNotRead = -1;
  std::function<uint32_t()> read_log_switch_;
  std::string log_path_;
  std::atomic<int> log_switch_{kNotRead};
};

// The process-wide reporter: General\Log of the current environment, the log
// file "MALVIKLOG.TXT" in the current directory, the box through the current
// prompt. Returns the box's answer, or 0 when nothing was shown.
int ReportError(uint32_t code1, ErrorCategory category1, uint32_t code2 = 0,
                ErrorCategory category2 = ErrorCategory::None, bool show = true);

}  // namespace app
