#include "platform/port_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "pty_test_support.h"

namespace {

// Sets or clears an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

TEST(PortDir, CommandLineThenEnvironmentThenRuntimeDirThenTmp) {
  ScopedEnv port_dir("CORVANE_PORT_DIR", "/env/ports");
  ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/1234");
  EXPECT_EQ(platform::ResolvePortDir("/cli/ports"), "/cli/ports");
  EXPECT_EQ(platform::ResolvePortDir(""), "/env/ports");
  {
    ScopedEnv no_port_dir("CORVANE_PORT_DIR", nullptr);
    EXPECT_EQ(platform::ResolvePortDir(""), "/run/user/1234/corvane");
    ScopedEnv no_runtime("XDG_RUNTIME_DIR", nullptr);
    EXPECT_EQ(platform::ResolvePortDir(""), "/tmp/corvane-" + std::to_string(getuid()));
  }
}

TEST(PortDir, MadePrivateAndASymlinkIsRefused) {
  TempDir dir;
  const std::string ports = dir.path() + "/a/b";
  ASSERT_EQ(platform::EnsurePortDir(ports), 0);
  struct stat st {};
  ASSERT_EQ(stat(ports.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  chmod(ports.c_str(), 0755);
  ASSERT_EQ(platform::EnsurePortDir(ports), 0);
  ASSERT_EQ(stat(ports.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  const std::string link = dir.path() + "/link";
  ASSERT_EQ(symlink(ports.c_str(), link.c_str()), 0);
  EXPECT_EQ(platform::EnsurePortDir(link), ENOTDIR);
}

TEST(PortDir, ResetRemovesLinksWhoseOwnerIsGoneAndKeepsLiveOnes) {
  pty_test::PortFixture live;  // COM1, held by a live port
  ASSERT_EQ(live.created, 0);
  const std::string& dir = live.dir.path();
  // COM5: a pty that no longer exists. COM6: the number was handed to another
  // pty since (here the live one), but nobody holds COM6's lock.
  ASSERT_EQ(symlink("/dev/pts/99999", (dir + "/COM5").c_str()), 0);
  ASSERT_EQ(symlink(live.port.slave_path().c_str(), (dir + "/COM6").c_str()), 0);
  ASSERT_EQ(symlink("/dev/null", (dir + "/notes").c_str()), 0);  // not a port: left alone

  EXPECT_EQ(platform::RemoveStaleLinks(dir), 2);
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "/COM1"));
  EXPECT_FALSE(std::filesystem::is_symlink(dir + "/COM5"));
  EXPECT_FALSE(std::filesystem::is_symlink(dir + "/COM6"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "/notes"));
}

TEST(PortDir, AStaleLinkIsReplacedWhenThePortIsMadeAgain) {
  TempDir dir;
  ASSERT_EQ(platform::EnsurePortDir(dir.path()), 0);
  ASSERT_EQ(symlink("/dev/pts/99999", (dir.path() + "/COM3").c_str()), 0);
  int error = 0;
  auto link = platform::PortLink::Make(dir.path(), "COM3", "/dev/ptmx", &error);
  ASSERT_TRUE(link) << error;
  EXPECT_EQ(std::filesystem::read_symlink(dir.path() + "/COM3"), "/dev/ptmx");
  link.reset();
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir.path() + "/COM3")));
}

// Many makers of the same name at once: whoever holds a link holds it alone,
// also while an earlier owner is just removing its lock file.
TEST(PortDir, OnlyOneOfManyMakersAtOnceOwnsTheName) {
  TempDir dir;
  ASSERT_EQ(platform::EnsurePortDir(dir.path()), 0);
  std::atomic<int> owners{0};
  std::atomic<int> most{0};
  std::atomic<int> made{0};
  std::vector<std::thread> makers;
  for (int t = 0; t < 4; ++t) {
    makers.emplace_back([&] {
      for (int i = 0; i < 3000; ++i) {
        int error = 0;
        auto link = platform::PortLink::Make(dir.path(), "COM9", "/dev/ptmx", &error);
        if (!link) continue;
        ++made;
        const int now = ++owners;
        int seen = most;
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        --owners;
      }
    });
  }
  for (auto& maker : makers) maker.join();
  EXPECT_GT(made, 0);
  EXPECT_EQ(most, 1) << "two makers believed they owned COM9 at once";
}

}  // namespace
