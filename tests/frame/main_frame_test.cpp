/*
 * Drives CMainFrame through the posted-message path that a search uses. Posts made from other
 * threads queue up and are handled when QApplication::processEvents runs on the test thread. The
 * tests fix which posts survive: status texts only while SetBusy(true) holds, and found records
 * and details only when handled within the BeginSearch they were posted under, with none lost
 * under heavy concurrent posting. Other tests cover command enabling from a CommandState source,
 * the tree menu rules, saving and reapplying the layout through a registry profile, and Activate.
 */
#include "frame/main_frame.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTreeView>
#include <atomic>
#include <thread>

#include "devices/detail_update.h"
#include "devices/device_record.h"
#include "frame/frame_messages.h"
#include "platform/registry.h"
#include "res/string_ids.h"
#include "support/temp_dir.h"

namespace {

class MainFrameTest : public ::testing::Test {
 protected:
  // A fresh frame for each test, so busy state, sinks and searches never carry over.
  CMainFrame frame_{"Corvane - Kestrune", "Corvane"};
};

TEST_F(MainFrameTest, StatusTextsShowOnlyWhileASearchHoldsThePane) {
  // A string id with no text pointer; it is handled while not busy and dropped.
  frame_.Post(frame::kMsgStatusText, res::kIdsCancellingCurrentSearch, 0);
  QApplication::processEvents();
  EXPECT_EQ(frame_.MessageText(), "") << "no search running: the text is dropped";
  frame_.SetBusy(true);
  // A text can also arrive as a heap std::string whose pointer is the last argument, with id 0.
  // The test never deletes it, so handling the message takes it over.
  std::thread([&] { frame_.Post(frame::kMsgStatusText, 0, reinterpret_cast<intptr_t>(new std::string("Searching"))); })
      .join();
  QApplication::processEvents();
  EXPECT_EQ(frame_.MessageText(), "Searching");
  frame_.Post(frame::kMsgStatusText, res::kIdsCancellingCurrentSearch, 0);
  QApplication::processEvents();
  EXPECT_EQ(frame_.MessageText(), "Cancelling current search...");
  frame_.SetBusy(false);
  // SetBusy(false) clears the pane at once, with no event processing.
  EXPECT_EQ(frame_.MessageText(), "");
}

TEST_F(MainFrameTest, AnswersTheInstanceProbeAndHandsOnOtherMessages) {
  QSignalSpy spy(&frame_, &CMainFrame::messageReceived);
  // HandleMessage answers the probe directly and does not emit messageReceived, so the spy counts
  // only the status-level post.
  EXPECT_EQ(frame_.HandleMessage(frame::kMsgInstanceProbe, 0, 0), frame::kInstanceProbeAnswer);
  frame_.Post(frame::kMsgStatusLevel, 3, 0);
  QApplication::processEvents();
  ASSERT_EQ(spy.count(), 1) << "the probe is answered here, not handed on";
  EXPECT_EQ(spy[0][0].toUInt(), frame::kMsgStatusLevel);
  // Level 3 maps to 143 as in StatusIconId, and with icons off the same level leaves 128.
  EXPECT_EQ(frame_.window_icon_id(), 143);
  frame_.SetStatusIconsEnabled(false);
  frame_.HandleMessage(frame::kMsgStatusLevel, 3, 0);
  EXPECT_EQ(frame_.window_icon_id(), 128);
}

// A found record goes to the list only while the search it was posted in
// still runs; any other is freed (the sanitizer build sees a leak otherwise).
TEST_F(MainFrameTest, ARecordReachesOnlyTheSearchItWasPostedIn) {
  std::vector<std::string> received;
  frame_.SetRecordSink([&](std::unique_ptr<devices::DeviceRecord> record, uint32_t) {
    received.push_back(record->ip_address);
  });
  // Joining the posting thread before returning fixes each post's place relative to BeginSearch
  // and SetBusy in the test.
  auto post = [](CMainFrame& frame, const char* address) {
    auto* record = new devices::DeviceRecord;
    record->ip_address = address;
    // The search posts from its own thread.
    std::thread([&] { frame.Post(frame::kMsgDeviceFound, reinterpret_cast<uintptr_t>(record), 0); }).join();
  };
  post(frame_, "10.0.0.1");  // no search runs
  QApplication::processEvents();
  frame_.SetBusy(true);
  frame_.BeginSearch();
  post(frame_, "10.0.0.2");
  QApplication::processEvents();
  post(frame_, "10.0.0.3");
  frame_.BeginSearch();  // a new search starts before 10.0.0.3 is handled
  post(frame_, "10.0.0.4");
  QApplication::processEvents();
  EXPECT_EQ(received, (std::vector<std::string>{"10.0.0.2", "10.0.0.4"}));

  // Still queued when its window goes.
  auto closing = std::make_unique<CMainFrame>("Corvane - Kestrune", "Corvane");
  closing->SetRecordSink([&](std::unique_ptr<devices::DeviceRecord>, uint32_t) { received.push_back("late"); });
  closing->SetBusy(true);
  post(*closing, "10.0.0.5");
  closing->SetBusy(false);  // gives the busy cursor back; the record stays queued
  // The frame is destroyed with the record still queued; the sink must not run, so received stays
  // at two entries.
  closing.reset();
  QApplication::processEvents();
  EXPECT_EQ(received.size(), 2u);
  frame_.SetBusy(false);
}

// A device's details reach the list only while the search they were posted
// in runs; later ones are freed (the sanitizer build sees a leak otherwise).
TEST_F(MainFrameTest, DetailsReachOnlyTheSearchTheyWerePostedIn) {
  std::vector<std::string> received;
  frame_.SetDetailSink([&](std::unique_ptr<devices::DetailUpdate> update) { received.push_back(update->firmware); });
  // Each update's firmware string tells the posts apart.
  auto post = [&](const char* firmware) {
    auto* update = new devices::DetailUpdate{"00:80:92:00:00:01", firmware, "Floor 1", {{"Printer 1", "Text 1"}}};
    std::thread([&] { frame_.Post(frame::kMsgDeviceDetails, reinterpret_cast<uintptr_t>(update), 0); }).join();
  };
  post("V1");  // no search runs
  QApplication::processEvents();
  frame_.SetBusy(true);
  frame_.BeginSearch();
  post("V2");
  QApplication::processEvents();
  post("V3");
  frame_.BeginSearch();  // a new search starts before V3 is handled
  post("V4");
  post("V5");
  frame_.SetBusy(false);  // the search ended before V4 and V5 were handled
  QApplication::processEvents();
  // V1 came before any search, V3 was overtaken by the second BeginSearch, and V4 and V5 by the
  // end of the search, so only V2 is delivered.
  EXPECT_EQ(received, (std::vector<std::string>{"V2"}));
}

// The window may handle a posted record or update before the posting call
// has returned; none may be lost then.
TEST_F(MainFrameTest, NothingPostedIsLostWhenHandledBeforeThePostReturns) {
  // Twenty thousand of each make it likely that the window handles a post while the worker is
  // still inside Post.
  constexpr int kEach = 20000;
  int records = 0, updates = 0;
  frame_.SetRecordSink([&](std::unique_ptr<devices::DeviceRecord>, uint32_t) { ++records; });
  frame_.SetDetailSink([&](std::unique_ptr<devices::DetailUpdate>) { ++updates; });
  frame_.SetBusy(true);
  frame_.BeginSearch();
  std::atomic<bool> done{false};
  std::thread search([&] {
    for (int i = 0; i < kEach; ++i) {
      frame_.Post(frame::kMsgDeviceFound, reinterpret_cast<uintptr_t>(new devices::DeviceRecord), 0);
      frame_.Post(frame::kMsgDeviceDetails, reinterpret_cast<uintptr_t>(new devices::DetailUpdate), 0);
    }
    done = true;
  });
  while (!done) QApplication::processEvents();  // handled while the posts go on
  search.join();
  // Drains whatever was posted after the loop last ran.
  QApplication::processEvents();
  EXPECT_EQ(records, kEach);
  EXPECT_EQ(updates, kEach);
  frame_.SetBusy(false);
}

TEST_F(MainFrameTest, PortCommandsNeedTheListsFocusAndARowAndLaterWorkIsDisabled) {
  frame::CommandState state;
  frame_.SetCommandStateSource([&] { return state; });
  // A default CommandState leaves the port commands disabled.
  frame_.UpdateCommands();
  EXPECT_FALSE(frame_.action(frame::kCmdVirtualPort)->isEnabled());
  // A state with multi_select false that satisfies the focus and row conditions enables the port
  // commands, and the virtual-port command carries Alt+C. Setting multi_select disables it again.
  state = {true, false, true, false, 6};
  frame_.UpdateCommands();
  EXPECT_TRUE(frame_.action(frame::kCmdVirtualPort)->isEnabled());
  EXPECT_TRUE(frame_.action(frame::kCmdConnectionStatus)->isEnabled());
  EXPECT_EQ(frame_.action(frame::kCmdVirtualPort)->shortcut(), QKeySequence(Qt::ALT | Qt::Key_C));
  state.multi_select = true;
  frame_.UpdateCommands();
  EXPECT_FALSE(frame_.action(frame::kCmdVirtualPort)->isEnabled());
  // Commands for later work stay disabled whatever the state.
  for (uint32_t later : {frame::kCmdSearch, frame::kCmdNetworkInformation, frame::kCmdHttpSession,
                         frame::kCmdStartupOptions, frame::kCmdEmailSupport, frame::kCmdCreateNewView})
    EXPECT_FALSE(frame_.action(later)->isEnabled()) << later;
  // While busy, Stop is enabled and Refresh List is not.
  frame_.SetBusy(true);
  EXPECT_TRUE(frame_.action(frame::kCmdStop)->isEnabled());
  EXPECT_FALSE(frame_.action(frame::kCmdRefreshList)->isEnabled());
  frame_.SetBusy(false);
}

TEST(TreeMenu, OpenNeedsAViewOpenedBeforeAndTheDefaultFollowsRefreshAlways) {
  struct Case {
    frame::TreeNodeState node;
    bool open, open_and_refresh;
    uint32_t default_id;
  } cases[] = {
      {{false, true, true}, false, false, 0},                                   // a folder
      {{true, false, false}, false, true, frame::kCmdOpenAndRefresh},           // never opened
      {{true, true, false}, true, true, frame::kCmdOpenView},
      {{true, true, true}, true, true, frame::kCmdOpenAndRefresh},
  };
  // A folder enables nothing and has no default. A view never opened allows only Open and Refresh,
  // which is also its default. Once opened, Open is allowed too, and the default is Open unless
  // the third field is set.
  for (const Case& c : cases) {
    EXPECT_EQ(frame::TreeCommandEnabled(frame::kCmdOpenView, c.node), c.open);
    EXPECT_EQ(frame::TreeCommandEnabled(frame::kCmdOpenAndRefresh, c.node), c.open_and_refresh);
    EXPECT_EQ(frame::TreeCommandEnabled(frame::kCmdOpenInNewWindow, c.node), c.node.is_view);
    EXPECT_EQ(frame::TreeDefaultCommand(c.node), c.default_id);
    for (uint32_t later : {frame::kCmdModifyView, frame::kCmdRenameView, frame::kCmdDeleteView,
                           frame::kCmdNewView, frame::kCmdNewFolder})
      EXPECT_FALSE(frame::TreeCommandEnabled(later, c.node));
  }
}

TEST_F(MainFrameTest, LayoutSurvivesACloseWithTheOthersFlagBitsKept) {
  TempDir dir;
  platform::Registry registry(dir.File("settings.reg"));
  platform::Profile profile(registry, "Software\\Kestrune\\Corvane");
  // 0x300 lies wholly above the low byte, so SaveLayout must keep it next to the frame's own bits.
  profile.WriteProfileInt("General", "Flags", 0x300);
  profile.WriteProfileInt("General", "Splitter", 180);
  frame_.SetPanes(new QTreeView, new QTreeView);
  frame_.ApplyLayout(profile);
  frame_.show();
  QApplication::processEvents();
  ASSERT_TRUE(frame_.tree_shown());
  frame_.action(frame::kCmdShowViewTree)->trigger();  // hide the tree
  frame_.action(frame::kCmdStyleList)->trigger();
  frame_.SaveLayout(profile);
  // The saved value must be 0x300 plus exactly these three frame bits.
  EXPECT_EQ(profile.GetProfileInt("General", "Flags", 0), 0x300u | frame::kFlagTreeHidden | frame::kFlagPerPort |
                                                              frame::kFlagListStyle);
  EXPECT_EQ(profile.GetProfileInt("General", "Splitter", 0), 180u) << "the hidden pane keeps its width";
  // SaveLayout also writes all four bands.
  EXPECT_EQ(frame::ReadBands(profile).size(), 4u);

  // A second frame applying the same profile must show the tree hidden, the list style and the
  // same window size.
  CMainFrame again("Corvane - Kestrune", "Corvane");
  again.SetPanes(new QTreeView, new QTreeView);
  again.ApplyLayout(profile);
  EXPECT_FALSE(again.tree_shown());
  EXPECT_EQ(again.flags().list_style, frame::ListStyle::List);
  EXPECT_EQ(again.geometry().size(), frame_.geometry().size());
}

TEST_F(MainFrameTest, ActivateRestoresAMinimizedWindow) {
  frame_.showMinimized();
  ASSERT_TRUE(frame_.isMinimized());
  // Activate must both restore the window from minimised and leave it visible.
  frame_.Activate();
  EXPECT_FALSE(frame_.isMinimized());
  EXPECT_TRUE(frame_.isVisible());
}

}  // namespace
