// The real program with a stored virtual port: the port exists while it runs,
// and SIGTERM ends it through its exit steps, which remove the port's link.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/profile.h"
#include "platform/registry.h"
#include "ports/port_store.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

// Polls done every 20 ms and returns false once limit has passed without it becoming true.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

TEST(StopSignal, SigtermRemovesTheVirtualPortsOfTheMainWindow) {
  TempDir dir;
  std::filesystem::create_directories(dir.File("bin"));
  const std::string program = dir.File("bin/corvane");
  std::filesystem::copy_file(CORVANE_PROGRAM, program);
  // The name built from the process id keeps this run's title apart from any other running
  // instance.
  std::ofstream(dir.File("bin/ZivAde.ini")) << "[General]\nPorgramName=StopTest" << ::getpid()
                                            << "\nCompanyName=Kestrune\n";
  const std::string settings = dir.File("settings.reg");
  {
    platform::Registry registry(settings);
    platform::Profile profile(registry, "Software\\Kestrune\\Corvane");
    ports::WriteDefinition(profile, 202, {"COM202", "00A0B1C2D3E4", "127.0.0.1", "9100", 0, 0x2});
  }
  // The link is expected under the folder passed to the program as CORVANE_PORT_DIR.
  const std::filesystem::path link = dir.File("ports/COM202");

  QProcess corvane;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("CORVANE_SETTINGS", QString::fromStdString(settings));
  env.insert("CORVANE_WINDIR", QString::fromStdString(dir.path()));
  env.insert("CORVANE_PORT_DIR", QString::fromStdString(dir.File("ports")));
  corvane.setProcessEnvironment(env);
  corvane.start(QString::fromStdString(program), {});
  ASSERT_TRUE(corvane.waitForStarted(10000));
  const bool created = WaitFor([&] { return std::filesystem::is_symlink(link); }, 20s);
  // On Unix, QProcess::terminate sends SIGTERM. kill is only a fallback if the program has not
  // ended after 20 s.
  corvane.terminate();
  const bool ended = corvane.waitForFinished(20000);
  if (!ended) {
    corvane.kill();
    corvane.waitForFinished(10000);
  }
  // The assertions come after the process is stopped, so a failure never leaves the program
  // running.
  ASSERT_TRUE(created) << corvane.readAllStandardError().toStdString();
  ASSERT_TRUE(ended);
  EXPECT_EQ(corvane.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(corvane.exitCode(), 0);
  // symlink_status checks the link itself, so a link whose target is gone still counts as present.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

}  // namespace
