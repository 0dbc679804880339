// The program started a second time: it finds the running instance by its
// window title, brings that window to the front and exits; with "/new" it runs
// beside it. The running instance is a main frame inside this test; the
// starting one is the real program, copied next to a branding file of its own
// so that its title is unique to this test.
#include "app/single_instance.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QProcess>
#include <filesystem>
#include <fstream>
#include <thread>

#include "frame/main_frame.h"
#include "platform/registry.h"
#include "support/temp_dir.h"

namespace app {
namespace {

using namespace std::chrono_literals;

constexpr char kAppKey[] = "Software\\Kestrune\\Corvane";

class SingleInstanceTest : public ::testing::Test {
 protected:
  // Copies the program into bin next to its own ZivAde.ini. The name built from the process id
  // makes the title unique. The frame starts minimized so the test can see the second start
  // restore it.
  SingleInstanceTest() {
    std::filesystem::create_directories(dir_.File("bin"));
    std::filesystem::copy_file(CORVANE_PROGRAM, program_);
    // The branding values give the title "<name> - Kestrune", which matches title_.
    std::ofstream(dir_.File("bin/ZivAde.ini")) << "[General]\nPorgramName=" << program_name_
                                               << "\nCompanyName=Kestrune\n";
    frame_.showMinimized();
  }

  // The child runs offscreen with the test's settings file and temporary folder, so it never
  // touches the user's own settings.
  void Start(QProcess& process, const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("CORVANE_SETTINGS", QString::fromStdString(settings_));
    env.insert("CORVANE_WINDIR", QString::fromStdString(dir_.path()));
    process.setProcessEnvironment(env);
    process.start(QString::fromStdString(program_), args);
    ASSERT_TRUE(process.waitForStarted(10000));
  }

  // Keeps this instance's event loop running until `done` or the time is up.
  template <typename Done>
  bool PumpUntil(Done done, std::chrono::milliseconds limit = 30s) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }

  // Asks the process to terminate first and kills it only if it has not finished within 10 s.
  static void Stop(QProcess& process) {
    process.terminate();
    if (!process.waitForFinished(10000)) {
      process.kill();
      process.waitForFinished(10000);
    }
  }

  TempDir dir_;
  std::string program_ = dir_.File("bin/corvane");
  std::string program_name_ = "InstanceTest" + std::to_string(::getpid());
  std::string settings_ = dir_.File("settings.reg");
  QString title_ = QString::fromStdString(program_name_ + " - Kestrune");
  // frame_ is declared before server_, so the server gets a fully built frame. The server listens
  // under title_, the same title the copied program computes.
  CMainFrame frame_{title_, "x"};
  InstanceServer server_{title_, &frame_};
};

TEST_F(SingleInstanceTest, SecondStartBringsTheRunningWindowForwardAndExits) {
  ASSERT_TRUE(server_.listening());
  ASSERT_TRUE(frame_.isMinimized());
  QProcess second;
  Start(second, {});
  // The second instance must exit on its own. Pumping lets the server receive its request in the
  // meantime.
  ASSERT_TRUE(PumpUntil([&] { return second.state() == QProcess::NotRunning; })) << "the second start must end";
  Stop(second);
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_FALSE(frame_.isMinimized()) << "the running window is shown normally";
  platform::Registry settings(settings_);
  // RunIndex is 1 and CurrentView is absent, so the second instance stopped before it stored a
  // view.
  EXPECT_EQ(settings.GetDword(std::string(kAppKey) + "\\General", "RunIndex"), 1u) << "steps up to the probe ran";
  EXPECT_FALSE(settings.GetString(std::string(kAppKey) + "\\General", "CurrentView"));
}

TEST_F(SingleInstanceTest, WithNewBothRunAndTheNewWindowStartsInTheCorner) {
  platform::Registry preset(settings_);
  // Presets a window of 600 by 440 at 100,50, and a RunIndex of 3.
  for (auto [name, value] : {std::pair{"Left", 100u}, {"Top", 50u}, {"Right", 700u}, {"Bottom", 490u}, {"RunIndex", 3u}})
    preset.SetDword(std::string(kAppKey) + "\\General", name, value);
  // The view exists (opening a missing one would store the view opened
  // instead) and searches nothing.
  preset.SetDword(std::string(kAppKey) + "\\Views\\Lab", "Type", 6);
  preset.SetDword(std::string(kAppKey) + "\\Views\\Lab", "Icons", 16);
  preset.SetDword(std::string(kAppKey) + "\\Views\\Lab", "NetSearchBuild", 0);
  QProcess second;
  Start(second, {"/new", "/v", "Lab"});
  // Stops waiting as soon as CurrentView reads "Lab" or the process has ended.
  const bool view_written = PumpUntil([&] {
    return platform::Registry(settings_).GetString(std::string(kAppKey) + "\\General", "CurrentView") == "Lab" ||
           second.state() == QProcess::NotRunning;
  });
  // Waits a further 300 ms so that a process exiting right after the write is caught as not
  // running.
  std::this_thread::sleep_for(300ms);
  const bool still_running = second.state() == QProcess::Running;
  Stop(second);
  // The checks come after Stop, so the child is stopped even when one of them fails.
  ASSERT_TRUE(view_written);
  EXPECT_TRUE(still_running) << second.readAllStandardError().toStdString();
  platform::Registry settings(settings_);
  const std::string general = std::string(kAppKey) + "\\General";
  // The stored rectangle keeps its 600 by 440 size but moves to 0,0, and RunIndex goes from 3 to
  // 4.
  EXPECT_EQ(settings.GetDword(general, "Left"), 0u);
  EXPECT_EQ(settings.GetDword(general, "Top"), 0u);
  EXPECT_EQ(settings.GetDword(general, "Right"), 600u);
  EXPECT_EQ(settings.GetDword(general, "Bottom"), 440u);
  EXPECT_EQ(settings.GetDword(general, "RunIndex"), 4u);
  EXPECT_TRUE(frame_.isMinimized()) << "the running instance is left alone";
}

TEST(ProgramOptions, VersionAndHelpPrintAndExit) {
  const QString program = QStringLiteral(CORVANE_PROGRAM);
  struct Case {
    QStringList args;
    int code;
    const char* output;
  } cases[] = {{{"--version"}, 0, "corvane "}, {{"--help"}, 0, "Usage: corvane"}, {{"--settings"}, 2, ""}};
  for (const auto& c : cases) {
    QProcess process;
    process.start(program, c.args);
    ASSERT_TRUE(process.waitForFinished(20000)) << process.errorString().toStdString();
    EXPECT_EQ(process.exitCode(), c.code) << c.args.join(' ').toStdString();
    EXPECT_TRUE(process.readAllStandardOutput().startsWith(c.output)) << c.args.join(' ').toStdString();
  }
}

}  // namespace
}  // namespace app
