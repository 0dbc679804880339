// The start-up of the application object inside the test process, with a
// branding file and settings of its own.
#include "app/corvane_app.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QSignalSpy>
#include <filesystem>
#include <fstream>

#include "app/please_wait_dialog.h"
#include "frame/frame_messages.h"
#include "frame/main_frame.h"
#include "platform/scripted_prompt.h"
#include "support/temp_dir.h"

namespace {

// The profile section that holds CurrentView.
constexpr char kGeneral[] = "General";

// Seams that record the order in which start-up and exit call them.
class RecordingSeams : public app::StartupSeams {
 public:
  // log_ is a reference, so the entries outlive the seams, which the application owns and
  // destroys; views_ok is what LoadViews returns, so a test can make start-up fail.
  explicit RecordingSeams(std::vector<std::string>& log, bool views_ok = true) : log_(log), views_ok_(views_ok) {}
  void CreatePortTable(CCorvaneApp&) override { log_.push_back("ports"); }
  void InitNetworkContext(CCorvaneApp& app) override {
    // The entry records whether the please-wait dialog already exists, so the expected log proves
    // the dialog is built before the network context.
    log_.push_back(app.please_wait() ? "network after please-wait" : "network");
  }
  bool LoadViews(CCorvaneApp& app) override {
    // In the same way, this proves the main frame exists before the views load.
    log_.push_back(app.main_frame() ? "views after frame" : "views");
    return views_ok_;
  }
  void ShutdownNetworkContext(CCorvaneApp&) override { log_.push_back("network down"); }
  void DeletePorts(CCorvaneApp&) override { log_.push_back("ports deleted"); }
  void DeleteViews(CCorvaneApp&) override { log_.push_back("views deleted"); }

 private:
  std::vector<std::string>& log_;
  bool views_ok_;
};

class CorvaneAppTest : public ::testing::Test {
 protected:
  // Each test writes a branding file with a per-process program name and points CORVANE_WINDIR at
  // its temp dir; the destructor unsets the variable so later tests do not inherit it.
  CorvaneAppTest() {
    std::filesystem::create_directories(dir_.File("bin"));
    std::ofstream(dir_.File("bin/ZivAde.ini")) << "[General]\nPorgramName=AppTest" << ::getpid()
                                               << "\nCompanyName=Kestrune\n";
    ::setenv("CORVANE_WINDIR", dir_.path().c_str(), 1);
  }
  ~CorvaneAppTest() override { ::unsetenv("CORVANE_WINDIR"); }

  app::GlobalOptions Options(std::vector<std::string> args = {}) {
    app::GlobalOptions options;
    options.program_path = dir_.File("bin/corvane");
    options.settings_file = dir_.File("settings.reg");
    options.args = std::move(args);
    return options;
  }

  TempDir dir_;
  std::vector<std::string> log_;
  platform::ScriptedPrompt prompt_;
  // Declared after prompt_, so prompt_ is built first; while installed, start-up prompts go to the
  // scripted prompt.
  platform::ScopedPrompt installed_{prompt_};
};

TEST_F(CorvaneAppTest, StartsWithTheBrandingTitleAndCallsTheSeamsInOrder) {
  {
    // The /v switch names the start view, which start-up stores as CurrentView in General.
    CCorvaneApp corvane(Options({"/v", "Lab"}), std::make_unique<RecordingSeams>(log_));
    ASSERT_TRUE(corvane.InitInstance());
    ASSERT_NE(corvane.main_frame(), nullptr);
    // The title is the branding file's program name and company name joined by " - ".
    EXPECT_EQ(corvane.main_frame()->windowTitle().toStdString(), "AppTest" + std::to_string(::getpid()) + " - Kestrune");
    EXPECT_TRUE(corvane.main_frame()->isVisible());
    EXPECT_FALSE(corvane.main_frame()->isMinimized());
    ASSERT_NE(corvane.please_wait(), nullptr);
    EXPECT_FALSE(corvane.please_wait()->isVisible());
    EXPECT_EQ(corvane.env().profile->GetProfileString(kGeneral, "CurrentView"), "Lab");
    EXPECT_EQ(corvane.env().settings.discovery_port, 4201u);
    // The refresh is posted, not sent, so the spy attached after InitInstance still sees it once
    // events are processed.
    QSignalSpy commands(corvane.main_frame(), &CMainFrame::command);
    QApplication::processEvents();
    ASSERT_EQ(commands.count(), 1) << "Refresh List is posted for the first pass of the loop";
    EXPECT_EQ(commands[0][0].toUInt(), frame::kCmdRefreshList);
  }
  // The last three entries come from the shutdown seams, which run when corvane is destroyed at
  // the end of the block.
  EXPECT_EQ(log_, (std::vector<std::string>{"ports", "network after please-wait", "views after frame", "network down",
                                             "ports deleted", "views deleted"}));
}

TEST_F(CorvaneAppTest, TheNsSwitchSkipsTheFirstRefresh) {
  // With /ns no refresh is posted, so processing events emits no command.
  CCorvaneApp corvane(Options({"/ns"}), std::make_unique<RecordingSeams>(log_));
  ASSERT_TRUE(corvane.InitInstance());
  QSignalSpy commands(corvane.main_frame(), &CMainFrame::command);
  QApplication::processEvents();
  EXPECT_EQ(commands.count(), 0);
}

TEST_F(CorvaneAppTest, StartMinimizedMinimizesTheWindow) {
  // Flags 0x100 is stored under General before start-up, and the test expects the window to start
  // minimized; the plain StartupSeams are enough because no order is checked.
  platform::Registry(dir_.File("settings.reg")).SetDword("Software\\Kestrune\\Corvane\\General", "Flags", 0x100);
  CCorvaneApp corvane(Options(), std::make_unique<app::StartupSeams>());
  ASSERT_TRUE(corvane.InitInstance());
  EXPECT_TRUE(corvane.main_frame()->isMinimized());
}

TEST_F(CorvaneAppTest, NoStartViewEndsStartUpAndStillRemovesThePorts) {
  {
    // LoadViews returns false, so InitInstance fails, yet the log shows every shutdown seam still
    // runs when the application is destroyed.
    CCorvaneApp corvane(Options(), std::make_unique<RecordingSeams>(log_, false));
    EXPECT_FALSE(corvane.InitInstance());
  }
  EXPECT_EQ(log_, (std::vector<std::string>{"ports", "network after please-wait", "views after frame", "network down",
                                             "ports deleted", "views deleted"}));
}

}  // namespace
