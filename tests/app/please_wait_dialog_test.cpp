/*
 * Tests the please-wait dialog, which blocks a caller in WaitForMessage until the awaited message
 * is posted, a cancel arrives or the time limit passes. A wait makes the dialog visible only once
 * it has lasted about 300 ms, and it disables the parent while the dialog is shown. Show and Hide
 * nest through a counter. With the second constructor argument true, texts are posted to the given
 * queue target and nothing is ever shown, and a wait can then run on a worker thread while Post
 * and Cancel come from the user-interface thread. Other tests cover the ProgressLabel drawing and
 * a wrapping tick counter.
 */
#include "app/please_wait_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <thread>

#include "frame/frame_messages.h"
#include "res/string_ids.h"
#include "snmp/handles.h"
#include "uiext/progress_label.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The dialog is the wait of the SNMP sessions: it awaits their notice.
constexpr uint32_t kAwaited = snmp::kNotice;

// Counts how often the dialog became visible.
class ShowCounter : public QObject {
 public:
  // The filter returns false, so the dialog still handles every event it sees.
  explicit ShowCounter(QWidget* w) { w->installEventFilter(this); }
  int shows = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    // A Show event is counted even if the dialog is hidden again before the test looks, so a count
    // of zero proves the dialog never appeared.
    if (e->type() == QEvent::Show) ++shows;
    return false;
  }
};

class PleaseWaitTest : public ::testing::Test {
 protected:
  QMainWindow main_;
  platform::QueueTarget status_;
  // The second argument false keeps the dialog local and shown over main_; counter_ is declared
  // after dialog_, so the dialog exists when counter_ installs its filter.
  PleaseWaitDialog dialog_{&main_, false, &status_};
  ShowCounter counter_{&dialog_};
};

int64_t MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST_F(PleaseWaitTest, WaitAnsweredWithin300MsNeverShowsTheDialog) {
  // The message arrives at 100 ms, before the 300 ms show delay, so the wait returns its id
  // without ever showing the dialog and keeps 7 and -1 for the caller.
  QTimer::singleShot(100, [&] { dialog_.Post(kAwaited, 7, -1); });
  EXPECT_EQ(dialog_.WaitForMessage(kAwaited, 5000), static_cast<int>(kAwaited));
  EXPECT_EQ(counter_.shows, 0);
  EXPECT_EQ(dialog_.last_wparam(), 7u);
  EXPECT_EQ(dialog_.last_lparam(), -1);
}

TEST_F(PleaseWaitTest, OtherMessagesDoNotEndTheWait) {
  QTimer::singleShot(20, [&] { dialog_.Post(kAwaited + 1); });
  // kAwaited + 1 is not the awaited message, so the 150 ms wait runs to its limit.
  EXPECT_EQ(dialog_.WaitForMessage(kAwaited, 150), PleaseWaitDialog::kResultTimedOut);
}

TEST_F(PleaseWaitTest, TimedOutWaitShowsTheDialogFromAbout300MsUntilTheEnd) {
  // The timers fire inside the wait's own event loop, sampling the dialog once before the show
  // delay (150 ms) and once after it (500 ms).
  bool visible_at_150 = true, visible_at_500 = false, main_enabled_at_500 = true;
  QTimer::singleShot(150, [&] { visible_at_150 = dialog_.isVisible(); });
  QTimer::singleShot(500, [&] {
    visible_at_500 = dialog_.isVisible();
    main_enabled_at_500 = main_.isEnabled();
  });
  auto start = Clock::now();
  EXPECT_EQ(dialog_.WaitForMessage(kAwaited, 800), PleaseWaitDialog::kResultTimedOut);
  // The bound is 790 rather than 800, which allows 10 ms of timer slack.
  EXPECT_GE(MsSince(start), 790);
  EXPECT_FALSE(visible_at_150);
  EXPECT_TRUE(visible_at_500);
  EXPECT_FALSE(main_enabled_at_500) << "the parent is disabled while the dialog is up";
  EXPECT_FALSE(dialog_.isVisible());
  EXPECT_TRUE(main_.isEnabled());
  EXPECT_EQ(dialog_.current_text().toStdString(), "Please wait...");
}

TEST_F(PleaseWaitTest, CancelReturnsTwoAndAnExplicitShowKeepsTheDialogUp) {
  // Because of the explicit Show, the cancel ends the wait but the dialog stays up until the
  // matching Hide.
  dialog_.Show();
  QTimer::singleShot(100, [&] { dialog_.cancel_button()->click(); });
  EXPECT_EQ(dialog_.WaitForMessage(kAwaited, 5000), PleaseWaitDialog::kResultCancelled);
  EXPECT_TRUE(dialog_.isVisible());
  // Esc cancels as well and leaves the dialog where it is.
  QTimer::singleShot(50, [&] {
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dialog_, &esc);
  });
  // Esc also cancels a wait on kPauseMessage, which likewise returns kResultCancelled.
  EXPECT_EQ(dialog_.WaitForMessage(PleaseWaitDialog::kPauseMessage, 5000), PleaseWaitDialog::kResultCancelled);
  EXPECT_TRUE(dialog_.isVisible());
  dialog_.Hide();
  EXPECT_FALSE(dialog_.isVisible());
}

TEST_F(PleaseWaitTest, NestedShowsNeedAsManyHides) {
  dialog_.Show();
  dialog_.Show();
  dialog_.Hide();
  EXPECT_TRUE(dialog_.isVisible());
  EXPECT_FALSE(main_.isEnabled());
  dialog_.Hide();
  EXPECT_FALSE(dialog_.isVisible());
  EXPECT_TRUE(main_.isEnabled());
  // Two nested Shows produce only one Show event, because the second finds the dialog already
  // visible.
  EXPECT_EQ(counter_.shows, 1);
  dialog_.Hide();  // one Hide too many changes nothing
  EXPECT_FALSE(dialog_.isVisible());
  // The nesting count stays at zero and does not go negative.
  EXPECT_EQ(dialog_.nesting(), 0);
}

TEST_F(PleaseWaitTest, KeepFlagOnlyReplacesTheIdleText) {
  dialog_.SetText("first");
  // With keep set, a text that was explicitly set is not replaced.
  dialog_.SetText("second", true);
  EXPECT_EQ(dialog_.current_text().toStdString(), "first") << "keep leaves a set text";
  dialog_.Show();
  // After the Show and Hide the current text counts as idle, so the next keep text may replace it.
  dialog_.Hide();
  dialog_.SetText("after hide", true);
  EXPECT_EQ(dialog_.current_text().toStdString(), "after hide") << "keep replaces the idle text";
  dialog_.SetText(res::kIdsResettingServer, true);
  EXPECT_EQ(dialog_.current_text().toStdString(), "after hide");
  // A string id is looked up in the resources, and without keep it replaces whatever text is set.
  dialog_.SetText(res::kIdsResettingServer);
  EXPECT_EQ(dialog_.current_text().toStdString(), "Resetting Server");
}

TEST_F(PleaseWaitTest, ProgressIsClampedAndResetBySetText) {
  struct Case {
    int set, shown;
  } cases[] = {{150, 100}, {-5, 0}, {42, 42}, {100, 100}};
  for (const auto& c : cases) {
    dialog_.SetProgress(c.set);
    EXPECT_EQ(dialog_.progress(), c.shown) << c.set;
  }
  // Any SetText also resets the progress to 0.
  dialog_.SetText("x");
  EXPECT_EQ(dialog_.progress(), 0);
}

TEST(ProgressLabel, DrawsHighlightLeftOfThePercentageAndButtonFaceRightOfIt) {
  ProgressLabel label;
  label.resize(200, 30);
  label.SetText("Reading Current Configuration");
  auto colours_at = [&](int percent) {
    label.SetPercent(percent);
    QImage image(label.size(), QImage::Format_RGB32);
    label.render(&image);
    // The sample row lies below the glyphs, so text never colours the sampled pixels, and both
    // samples sit 5 pixels inside the frame.
    const int y = label.height() - label.frameWidth() - 2;  // below the text
    return std::pair{image.pixelColor(label.frameWidth() + 5, y), image.pixelColor(label.width() - label.frameWidth() - 5, y)};
  };
  const QColor highlight = label.palette().color(QPalette::Highlight);
  const QColor face = label.palette().color(QPalette::Button);
  auto [left50, right50] = colours_at(50);
  EXPECT_EQ(left50, highlight);
  EXPECT_EQ(right50, face);
  // At 0% even the left edge shows button face, and at 100% even the right edge shows highlight.
  auto [left0, right0] = colours_at(0);
  EXPECT_EQ(left0, face);
  auto [left100, right100] = colours_at(100);
  EXPECT_EQ(right100, highlight);
}

TEST(PleaseWaitForwarding, TextsGoToTheMainWindowAndNothingIsShown) {
  platform::QueueTarget main_window;
  // With no parent and forwarding on, the texts become messages on main_window, and Show displays
  // nothing.
  PleaseWaitDialog dialog(nullptr, true, &main_window);
  ShowCounter counter(&dialog);
  dialog.SetText("Searching...");
  dialog.SetText(res::kIdsSearchingTheLocalNetwork);
  dialog.Show();
  EXPECT_EQ(dialog.WaitForMessage(kAwaited, 400), PleaseWaitDialog::kResultTimedOut);
  EXPECT_EQ(counter.shows, 0);
  auto text = main_window.TryTake();
  ASSERT_TRUE(text);
  EXPECT_EQ(text->message, frame::kMsgStatusText);
  // The plain text arrives as a heap std::string in lParam, which the receiver must delete;
  // unique_ptr takes ownership of it here.
  std::unique_ptr<std::string> owned(reinterpret_cast<std::string*>(text->lParam));
  EXPECT_EQ(*owned, "Searching...");
  auto id = main_window.TryTake();
  ASSERT_TRUE(id);
  // A string id travels in wParam, and lParam is 0.
  EXPECT_EQ(id->wParam, res::kIdsSearchingTheLocalNetwork);
  EXPECT_EQ(id->lParam, 0);
}

// A search waits on its worker thread; the message and Cancel are handled on
// the user-interface thread.
TEST(PleaseWaitForwarding, WorkerWaitSeesFlagsSetOnTheUiThread) {
  platform::QueueTarget main_window;
  PleaseWaitDialog dialog(nullptr, true, &main_window);
  int result = 0;
  // The loop below pumps events for up to about 1 s until the worker's result is set by the Post.
  std::thread worker([&] { result = dialog.WaitForMessage(kAwaited, 5000); });
  std::this_thread::sleep_for(50ms);
  dialog.Post(kAwaited, 3, 4);
  for (int i = 0; i < 200 && result == 0; ++i) {
    QApplication::processEvents();
    std::this_thread::sleep_for(5ms);
  }
  worker.join();
  EXPECT_EQ(result, static_cast<int>(kAwaited));
  EXPECT_EQ(dialog.last_lparam(), 4);

  std::thread cancelled([&] { result = dialog.WaitForMessage(kAwaited, 5000); });
  std::this_thread::sleep_for(50ms);
  // Cancel from this thread ends the worker's wait, which then returns kResultCancelled.
  dialog.Cancel();
  cancelled.join();
  EXPECT_EQ(result, PleaseWaitDialog::kResultCancelled);
}

TEST(PleaseWaitTicks, WrappingTickCounterDoesNotEndTheWaitEarly) {
  QMainWindow main;
  const auto start = Clock::now();
  // 200 ms before the counter wraps.
  auto ticks = [start] { return static_cast<uint32_t>(0xFFFFFFFFu - 200 + MsSince(start)); };
  // The tick function starts 200 ms below the uint32 maximum, so it wraps during the wait: at 300
  // ms it returns 0xFFFFFFFF - 200 + 300, which wraps to 99.
  PleaseWaitDialog dialog(&main, false, nullptr, ticks);
  auto begin = Clock::now();
  EXPECT_EQ(dialog.WaitForMessage(kAwaited, 600), PleaseWaitDialog::kResultTimedOut);
  // Taking at least 590 ms shows the wrap did not end the wait early, and under 3000 ms shows it
  // did not run on past its limit.
  EXPECT_GE(MsSince(begin), 590);
  EXPECT_LT(MsSince(begin), 3000);
}

}  // namespace
