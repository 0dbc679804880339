#include "frame/main_frame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QStatusBar>
#include <thread>

#include "frame/frame_messages.h"
#include "res/string_ids.h"

namespace {

class MainFrameTest : public ::testing::Test {
 protected:
  CMainFrame frame_{"Corvane - Kestrune", "Corvane"};
};

TEST_F(MainFrameTest, StatusTextsPostedFromAnyThreadReachTheStatusBar) {
  std::thread([&] { frame_.Post(frame::kMsgStatusText, 0, reinterpret_cast<intptr_t>(new std::string("Searching"))); })
      .join();
  QApplication::processEvents();
  EXPECT_EQ(frame_.statusBar()->currentMessage(), "Searching");
  frame_.Post(frame::kMsgStatusText, res::kIdsSearchingTheLocalNetwork, 0);
  QApplication::processEvents();
  EXPECT_EQ(frame_.statusBar()->currentMessage(), "Searching the local network...");
}

TEST_F(MainFrameTest, AnswersTheInstanceProbeAndHandsOnOtherMessages) {
  QSignalSpy spy(&frame_, &CMainFrame::messageReceived);
  EXPECT_EQ(frame_.HandleMessage(frame::kMsgInstanceProbe, 0, 0), frame::kInstanceProbeAnswer);
  frame_.Post(0x8002, 3, 0);
  QApplication::processEvents();
  ASSERT_EQ(spy.count(), 1) << "the probe is answered here, not handed on";
  EXPECT_EQ(spy[0][0].toUInt(), 0x8002u);
  EXPECT_EQ(spy[0][1].toULongLong(), 3u);
}

TEST_F(MainFrameTest, ActivateRestoresAMinimizedWindow) {
  frame_.showMinimized();
  ASSERT_TRUE(frame_.isMinimized());
  frame_.Activate();
  EXPECT_FALSE(frame_.isMinimized());
  EXPECT_TRUE(frame_.isVisible());
}

}  // namespace
