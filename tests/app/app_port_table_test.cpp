// The GUI's start-up makes the stored virtual ports and removes them at exit.
#include "app/app_port_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/corvane_app.h"
#include "platform/registry.h"
#include "platform/scripted_prompt.h"
#include "ports/port_store.h"
#include "support/temp_dir.h"

namespace {

// The number under which the definition is stored; the definition's name field is COM201, and that
// name becomes the link checked below.
constexpr int kStoredPort = 201;

TEST(PortTableSeams, StoredPortExistsWhileTheProgramRunsAndIsGoneAfter) {
  TempDir dir;
  platform::ScriptedPrompt prompt;
  platform::ScopedPrompt installed{prompt};
  std::filesystem::create_directories(dir.File("bin"));
  std::ofstream(dir.File("bin/ZivAde.ini")) << "[General]\nPorgramName=PortSeams" << ::getpid()
                                            << "\nCompanyName=Kestrune\n";
  // CORVANE_PORT_DIR points the port table at a directory inside the temp dir, so the test can
  // look for the COM201 link there.
  const std::string port_dir = dir.File("ports");
  ::setenv("CORVANE_PORT_DIR", port_dir.c_str(), 1);
  ::setenv("CORVANE_WINDIR", dir.path().c_str(), 1);

  app::GlobalOptions options;
  options.program_path = dir.File("bin/corvane");
  options.settings_file = dir.File("settings.reg");
  {
    // The registry and profile are scoped so they are gone before the application opens the same
    // settings file.
    platform::Registry registry(options.settings_file);
    platform::Profile profile(registry, "Software\\Kestrune\\Corvane");
    ports::WriteDefinition(profile, kStoredPort,
                           {"COM201", "00A0B1C2D3E4", "127.0.0.1", "9100", 0, /*connect at start*/ 0x2});
  }
  const std::filesystem::path link = port_dir + "/COM201";
  {
    // PortTableSeams builds the real port table, so InitInstance creates a link for each stored
    // port whose flags ask for connection at start.
    CCorvaneApp corvane(options, std::make_unique<app::PortTableSeams>());
    ASSERT_TRUE(corvane.InitInstance());
    EXPECT_TRUE(std::filesystem::is_symlink(link));
  }
  // symlink_status checks the link itself, since exists() on a dangling link would follow it; the
  // link must be gone once corvane is destroyed.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
  ::unsetenv("CORVANE_PORT_DIR");
  ::unsetenv("CORVANE_WINDIR");
}

}  // namespace
