/*
 * Turns one or two (code, category) pairs into a message line and a box title, then logs and shows
 * them. ComposeErrorReport looks up each category in a fixed table. It takes each pair's text
 * either as fixed or from the string-table entry for the code, and builds a tag from the category
 * prefix and the code. ErrorReporter::Report drops cancelled operations and appends the line to a
 * log file under a process-wide mutex when the log switch is on. It then shows a warning box. The
 * switch is read lazily and cached in an atomic, and ReportError keeps one static reporter that
 * reads the switch from the current environment's profile.
 */
#include "app/report_error.h"

#include <cstdio>
#include <mutex>

#include "app/app_environment.h"
#include "app/app_settings.h"
#include "platform/prompt.h"
#include "res/string_table.h"

namespace app {
namespace {

constexpr char kValueLog[] = "Log";
constexpr uint32_t kLoggingOn = 1;
constexpr char kUnknownCategoryText[] = "Error";
constexpr char kUnknownCategoryTitle[] = "Error";

struct CategoryInfo {
  ErrorCategory category;
  const char* prefix;
  bool looks_up_code;     // the text is the string-table entry of the code
  const char* text;       // the fixed text, or the fallback (null: the application title)
  const char* title;      // null: the application title
};

// Find returns the first matching entry, and a category missing here, such as None, yields null.
const CategoryInfo kCategories[] = {
    {ErrorCategory::Ip, "IP", true, nullptr, nullptr},
    {ErrorCategory::View, "VW", true, "View Error", "Customize View Error"},
    {ErrorCategory::Winsock, "WS", false, "Winsock Error.", "Windows Sockets Error"},
    {ErrorCategory::Snmp, "SN", false, "SNMP Error.", "SNMP Error"},
    {ErrorCategory::NetWare, "NW", true, "NetWare Error.", "NetWare Error"},
    {ErrorCategory::SerialPort, "CM", true, "Serial Port Error.", "Serial Port Error"},
    {ErrorCategory::Windows, "WIN", true, "Windows Error.", "Windows Error"},
    {ErrorCategory::Vines, "VNS", true, "Windows Error.", "VINES Error"},
};

const CategoryInfo* Find(ErrorCategory category) {
  for (const auto& info : kCategories)
    if (info.category == category) return &info;
  return nullptr;
}

std::string ApplicationTitle() { return res::LoadText(res::kIdsApplicationTitle); }

// Texts that expect arguments cannot be filled here.
bool Usable(const char* text) {
  if (!text) return false;
  std::string_view view(text);
  return view.find("%1") == std::string_view::npos && view.find("%2") == std::string_view::npos;
}

// The fallback is the fixed text, or the application title when the text is null. With
// looks_up_code, the code's string-table entry replaces the fallback unless the entry is null or
// contains %1 or %2, because those placeholders would be shown unfilled.
std::string PairText(uint32_t code, const CategoryInfo& info) {
  const std::string fallback = info.text ? info.text : ApplicationTitle();
  if (!info.looks_up_code) return fallback;
  const char* entry = res::LoadString(code);
  return Usable(entry) ? entry : fallback;
}

// The code is written in decimal after the prefix: (3161, Snmp) gives "SN3161".
std::string PairTag(uint32_t code, const CategoryInfo& info) { return info.prefix + std::to_string(code); }

std::mutex g_log_mutex;

}  // namespace

bool IsCancelledOperation(uint32_t code2, ErrorCategory category2) {
  return code2 == kCancelledCode || (category2 == ErrorCategory::Snmp && code2 == kSnmpCancelledCode);
}

ErrorReport ComposeErrorReport(uint32_t code1, ErrorCategory category1, uint32_t code2, ErrorCategory category2) {
  const CategoryInfo* first = Find(category1);
  const CategoryInfo* second = Find(category2);
  // An unknown first category gives the text "Error" and an empty tag, so a lone pair ends in
  // "()". The default second category, None, is not in the table, so text2 and tag2 stay empty.
  // For example, (5, Snmp) alone gives "SNMP Error. (SN5)".
  const std::string text1 = first ? PairText(code1, *first) : kUnknownCategoryText;
  const std::string tag1 = first ? PairTag(code1, *first) : "";
  const std::string text2 = second ? PairText(code2, *second) : "";
  const std::string tag2 = second ? PairTag(code2, *second) : "";

  ErrorReport report;
  // A space always follows the first text, so the tag is separated from whatever text precedes it.
  report.text = text1 + " ";
  if (!text2.empty()) report.text += text2 + " ";
  report.text += "(" + tag1;
  if (!tag2.empty()) report.text += "," + tag2;
  report.text += ")";
  if (!first)
    report.title = kUnknownCategoryTitle;
  else
    report.title = first->title ? first->title : ApplicationTitle();
  return report;
}

ErrorReporter::ErrorReporter(std::function<uint32_t()> read_log_switch, std::string log_path)
    : read_log_switch_(std::move(read_log_switch)), log_path_(std::move(log_path)) {}

// The switch counts as on only when the reader returns exactly 1. Any other value caches 0 for the
// reporter's whole lifetime.
bool ErrorReporter::LoggingOn() {
  int value = log_switch_.load();
  if (value == kNotRead) {
    // Two threads arriving here at once both read the same setting.
    value = read_log_switch_() == kLoggingOn ? 1 : 0;
    log_switch_.store(value);
  }
  return value == 1;
}

int ErrorReporter::Report(uint32_t code1, ErrorCategory category1, uint32_t code2, ErrorCategory category2,
                          bool show) {
  // This is checked before LoggingOn, so a cancelled report never causes the first read of the log
  // switch.
  if (IsCancelledOperation(code2, category2)) return 0;
  const ErrorReport report = ComposeErrorReport(code1, category1, code2, category2);
  if (LoggingOn()) {
    // The mutex serialises appends from different threads to the shared file. The file is opened
    // and closed per report, so an open failure only skips this one log line.
    std::lock_guard guard(g_log_mutex);
    if (FILE* log = std::fopen(log_path_.c_str(), "a")) {
      std::fprintf(log, "%s\n", report.text.c_str());
      std::fclose(log);
    }
  }
  // When the box is not wanted, the line has still been logged and the call returns 0.
  if (!show) return 0;
  return static_cast<int>(platform::CurrentPrompt().MessageBox(report.text, report.title, platform::Buttons::Ok,
                                                               platform::Icon::Warning));
}

int ReportError(uint32_t code1, ErrorCategory category1, uint32_t code2, ErrorCategory category2, bool show) {
  // The function-local static is built on the first call and initialised once even with concurrent
  // callers. Its reader yields 0 when there is no current environment or the General\Log value is
  // absent. The log path is taken from the string table once.
  static ErrorReporter reporter(
      [] {
        AppEnvironment* env = CurrentEnvironment();
        return env ? env->profile->GetProfileInt(kSectionGeneral, kValueLog, 0) : 0u;
      },
      res::LoadText(res::kIdsErrorLogFile));
  return reporter.Report(code1, category1, code2, category2, show);
}

}  // namespace app
