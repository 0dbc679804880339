/*
 * Tests error reporting. ComposeErrorReport builds a message text and a window title from up to
 * two pairs of code and category. ErrorReporter decides for each report whether to skip it, append
 * a line to its log file, or show a box through the installed prompt, and it reads the log switch
 * through a callback. ReportError called from a worker thread shows its box through QtPrompt on
 * the user-interface thread and returns the answer to the worker.
 */
#include "app/report_error.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <fstream>
#include <future>
#include <thread>

#include "app/qt_prompt.h"
#include "platform/file_util.h"
#include "platform/scripted_prompt.h"
#include "support/temp_dir.h"

namespace app {
namespace {

// Short aliases keep each row of the cases table on one line.
constexpr auto Ip = ErrorCategory::Ip;
constexpr auto View = ErrorCategory::View;
constexpr auto Winsock = ErrorCategory::Winsock;
constexpr auto Snmp = ErrorCategory::Snmp;
constexpr auto Windows = ErrorCategory::Windows;
constexpr auto None = ErrorCategory::None;

// Casts values that the enum does not name, to test how categories such as 5, 6, 8, 9 and 42 fall
// back.
ErrorCategory Other(uint32_t value) { return static_cast<ErrorCategory>(value); }

// With two pairs, the text is the first message, then the second, then both codes with their
// prefixes, as in "(WS10061,IP5017)". The title follows the first category, and None or an unknown
// category gives "Error ()".
TEST(ReportError, ComposesTextAndTitleFromThePairs) {
  struct Case {
    uint32_t code1;
    ErrorCategory category1;
    uint32_t code2;
    ErrorCategory category2;
    const char* text;
    const char* title;
  } cases[] = {
      {5003, Ip, 0, None, "The IP address is invalid. (IP5003)", "Corvane"},
      {10061, Winsock, 5017, Ip, "Winsock Error. Cannot connect the socket. (WS10061,IP5017)", "Windows Sockets Error"},
      {10054, Winsock, 5011, Ip, "Winsock Error. Error receiving data. (WS10054,IP5011)", "Windows Sockets Error"},
      {5021, Snmp, 0, None, "SNMP Error. (SN5021)", "SNMP Error"},
      {5003, None, 0, None, "Error ()", "Error"},
      {5003, Other(42), 0, None, "Error ()", "Error"},
      // Entries that do not exist fall back to the category's text.
      {4999, Ip, 0, None, "Corvane (IP4999)", "Corvane"},
      {5999, View, 0, None, "View Error (VW5999)", "Customize View Error"},
      {5510, View, 5, Windows, "There was an error writing information to the registry. Windows Error. (VW5510,WIN5)",
       "Customize View Error"},
      {9047, Ip, 3088, Snmp, "Error occurred while resetting device. SNMP Error. (IP9047,SN3088)", "Corvane"},
      {5024, Other(6), 0, None, "Cannot open the requested file. (CM5024)", "Serial Port Error"},
      {77, Other(6), 0, None, "Serial Port Error. (CM77)", "Serial Port Error"},
      {77, Other(8), 0, None, "Windows Error. (VNS77)", "VINES Error"},
      {77, Other(5), 0, None, "NetWare Error. (NW77)", "NetWare Error"},
      // A second pair outside the table adds nothing.
      {5003, Ip, 7, Other(9), "The IP address is invalid. (IP5003)", "Corvane"},
      // "%s" texts are shown as they are; only "%1"/"%2" texts are refused.
      {5047, Ip, 0, None, "The %s protocol could not be initialized. (IP5047)", "Corvane"},
      {4294967295u, Windows, 0, None, "Windows Error. (WIN4294967295)", "Windows Error"},
  };
  for (const auto& c : cases) {
    ErrorReport r = ComposeErrorReport(c.code1, c.category1, c.code2, c.category2);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.title, c.title) << c.text;
  }
}

class ReporterTest : public ::testing::Test {
 protected:
  ErrorReporter MakeReporter() {
    // The callback counts how often it is read, so the tests can check that the switch is read
    // lazily and only once.
    return ErrorReporter([this] { ++switch_reads_; return log_switch_; }, log_);
  }
  size_t LogLines() {
    auto text = platform::ReadWholeFile(log_);
    // A missing log file counts as zero lines.
    return text ? static_cast<size_t>(std::count(text->begin(), text->end(), '\n')) : 0;
  }
  TempDir dir_;
  std::string log_ = dir_.File("MALVIKLOG.TXT");
  uint32_t log_switch_ = 1;
  int switch_reads_ = 0;
  platform::ScriptedPrompt prompt_;
  platform::ScopedPrompt installed_{prompt_};
};

TEST_F(ReporterTest, CancelledOperationsAreNeitherShownNorLogged) {
  ErrorReporter reporter = MakeReporter();
  struct Case {
    uint32_t code2;
    ErrorCategory category2;
  } cancelled[] = {{2, Ip}, {2, Snmp}, {2, Winsock}, {2, None}, {3161, Snmp}};
  for (const auto& c : cancelled) EXPECT_EQ(reporter.Report(9047, Ip, c.code2, c.category2, true), 0);
  EXPECT_TRUE(prompt_.asked().empty());
  EXPECT_EQ(LogLines(), 0u);
  EXPECT_EQ(switch_reads_, 0) << "the switch is read on the first report that is not suppressed";
  // The same 3161 tagged as Ip is an ordinary failure. It returns 1 and shows a warning box with
  // only an Ok button.
  EXPECT_EQ(reporter.Report(9047, Ip, 3161, Ip, true), 1) << "3161 is a cancel only from the SNMP layer";
  ASSERT_EQ(prompt_.asked().size(), 1u);
  EXPECT_EQ(prompt_.asked()[0].icon, platform::Icon::Warning);
  EXPECT_EQ(prompt_.asked()[0].buttons, platform::Buttons::Ok);
}

TEST_F(ReporterTest, LogSwitchOneAppendsALinePerReportAndIsReadOnce) {
  ErrorReporter reporter = MakeReporter();
  reporter.Report(5003, Ip, 0, None, true);
  // The switch was already read on the first report, so changing it now still leaves logging on.
  log_switch_ = 0;  // changed while running: no effect
  reporter.Report(10061, Winsock, 5017, Ip, false);
  EXPECT_EQ(*platform::ReadWholeFile(log_),
            "The IP address is invalid. (IP5003)\nWinsock Error. Cannot connect the socket. (WS10061,IP5017)\n");
  EXPECT_EQ(switch_reads_, 1);
  EXPECT_EQ(prompt_.asked().size(), 1u) << "the show flag false only logs";
}

TEST_F(ReporterTest, AnySwitchValueButOneKeepsTheLogClosed) {
  // A new reporter for each value reads the switch again. No value here is 1, so no line is
  // written.
  for (uint32_t value : {0u, 2u, 0xFFFFFFFFu}) {
    log_switch_ = value;
    ErrorReporter reporter = MakeReporter();
    reporter.Report(5003, Ip, 0, None, true);
  }
  EXPECT_EQ(LogLines(), 0u);
}

TEST_F(ReporterTest, UnwritableLogStillShowsTheBox) {
  // The log's folder does not exist, but Report still returns 1 and shows the box.
  ErrorReporter reporter([] { return 1u; }, dir_.File("no/such/dir/MALVIKLOG.TXT"));
  EXPECT_EQ(reporter.Report(5003, Ip, 0, None, true), 1);
  EXPECT_EQ(prompt_.asked().size(), 1u);
}

// From a worker thread the box is shown by the user-interface thread and the
// worker gets its answer.
TEST(ReportErrorFromWorker, BoxShowsOnTheUiThreadAndTheAnswerReturns) {
  QtPrompt prompt;
  platform::ScopedPrompt installed(prompt);
  // std::async runs ReportError on another thread, and the future carries its answer converted to
  // int.
  auto result = std::async(std::launch::async, [] { return ReportError(5018, ErrorCategory::Ip); });
  QString shown;
  // Runs inside the box's own event loop as well.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
        shown = box->text() + "|" + box->windowTitle();
        box->button(QMessageBox::Ok)->click();
      }
  });
  closer.start(10);
  // Pumps events up to 500 times with 5 ms sleeps, so the worker's request reaches this thread and
  // the box can open.
  for (int i = 0; i < 500 && result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready; ++i) {
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // After pumping, waits up to 5 s more before failing.
  ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(result.get(), static_cast<int>(platform::Answer::Ok));
  EXPECT_EQ(shown, "Cannot communicate with the server. (IP5018)|Corvane");
}

}  // namespace
}  // namespace app
