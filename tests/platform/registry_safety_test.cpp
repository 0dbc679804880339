// The settings store under hostile or unlucky conditions: files beyond the
// limits, devices and FIFOs, folders that cannot be written, killed writers,
// planted and followed links, values of the bare hive.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/file_util.h"
#include "platform/registry.h"
#include "platform/registry_text.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

constexpr char kApp[] = "Software\\Kestrune\\Corvane";
constexpr char kCom6[] = "Software\\Kestrune\\Corvane\\Ports\\COM6";

// Full paths of the entries directly in dir whose file name contains part; subdirectories are not
// searched.
std::vector<std::string> FilesContaining(const std::string& dir, const std::string& part) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().filename().string().find(part) != std::string::npos) found.push_back(entry.path().string());
  return found;
}

// Joins count copies with backslashes, so Repeat("k", 3) is k\k\k, three key levels; a count of 0
// gives an empty string.
std::string Repeat(const std::string& part, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += (i ? "\\" : "") + part;
  return out;
}

// The search resumes one character after each hit, so overlaps count: "aa" occurs twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class RegistrySafetyTest : public ::testing::Test {
 protected:
  // Binary mode writes the text exactly, with no newline translation.
  void WriteText(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }
  TempDir dir_;
  std::string file_ = dir_.File("corvane.reg");
};

// The cases bracket the limits: 512 levels load and 513 do not, and a name of 255 characters loads
// and one of 256 does not. Each refused file must leave exactly one .corrupt- copy.
TEST_F(RegistrySafetyTest, FilesBeyondTheLimitsAreSetAsideLikeCorruptOnes) {
  const struct {
    std::string key;
    bool loads;
    const char* why;
  } cases[] = {
      {Repeat("k", 512), true, "512 levels"},
      {Repeat("k", 513), false, "513 levels"},
      {Repeat("k", 1000000), false, "a million levels overflowed the stack"},
      {std::string(255, 'n'), true, "a name of 255 characters"},
      {std::string("a\\").append(256, 'n'), false, "a name of 256 characters"},
  };
  for (const auto& c : cases) {
    // The key sits under the bare hive, so its depth is the number of levels Repeat made.
    WriteText("REGEDIT4\n\n[HKEY_CURRENT_USER\\" + c.key + "]\n\"v\"=dword:00000001\n");
    // The warning is captured so it can be shown when a check fails.
    testing::internal::CaptureStderr();
    Registry reg(file_);
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_EQ(reg.GetDword(c.key, "v").has_value(), c.loads) << c.why;
    EXPECT_EQ(FilesContaining(dir_.path(), ".corrupt-").size(), c.loads ? 0u : 1u) << c.why << ": " << warning;
    // Removes the copies so the next case's count starts from zero.
    for (const auto& aside : FilesContaining(dir_.path(), ".corrupt-")) std::filesystem::remove(aside);
  }
  // A file larger than the cap is not read at all (a sparse one costs nothing).
  WriteText("REGEDIT4\n");
  // Extends the file with zeros to one byte past kMaxTextFileSize.
  std::filesystem::resize_file(file_, kMaxTextFileSize + 1);
  testing::internal::CaptureStderr();
  Registry big(file_);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("larger than"), std::string::npos);
  EXPECT_EQ(FilesContaining(dir_.path(), ".corrupt-").size(), 1u);
}

// Writers hold the loader's limits: a key the loader would refuse is refused on write, and 512
// levels go through the file and back.
TEST_F(RegistrySafetyTest, WritersRefuseKeysBeyondTheLimits) {
  Registry reg(file_);
  EXPECT_FALSE(reg.SetDword(Repeat("k", 513), "v", 1));
  EXPECT_FALSE(reg.CreateKey(std::string(kApp).append("\\").append(256, 'n')));
  EXPECT_TRUE(reg.SetDword(Repeat("k", 512), "v", 1));
  EXPECT_EQ(Registry(file_).GetDword(Repeat("k", 512), "v"), 1u);
}

TEST_F(RegistrySafetyTest, DevicesAndFifosAreNeitherReadNorReplaced) {
  // The FIFO takes the settings path before any Registry opens it.
  ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0);
  testing::internal::CaptureStderr();
  {
    Registry fifo(file_);  // opening must not wait for a writer
    // Nothing could be read, so the hive is empty.
    EXPECT_TRUE(fifo.EnumSubkeys("").empty());
    EXPECT_FALSE(fifo.SetDword(kApp, "RunIndex", 1));
    EXPECT_FALSE(fifo.SetDword(kApp, "RunIndex", 2));
  }
  const std::string messages = testing::internal::GetCapturedStderr();
  // The second SetDword fails without adding a second write message.
  EXPECT_EQ(Count(messages, "not a regular file"), 2u) << "one read warning, one write failure: " << messages;
  struct stat st;
  ASSERT_EQ(::lstat(file_.c_str(), &st), 0);
  // lstat checks the path itself, so a replaced FIFO would show as another file type.
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO is still there";

  testing::internal::CaptureStderr();
  // A character device: the empty result shows nothing was loaded from it, and the captured
  // warning is dropped.
  Registry zero("/dev/zero");  // read only: it must not read without end
  EXPECT_TRUE(zero.EnumSubkeys("").empty());
  testing::internal::GetCapturedStderr();
}

// A folder that cannot be made even by root: its parent is a regular file.
TEST_F(RegistrySafetyTest, AFailedWriteIsReportedOnceAndItsChangeIsNotLost) {
  // blocker is a regular file, so no directory can be made beneath it and the write fails with Not
  // a directory.
  std::ofstream(dir_.File("blocker")) << "x";
  const std::string file = dir_.File("blocker/settings/corvane.reg");
  Registry reg(file);
  testing::internal::CaptureStderr();
  // Three failing changes in a row produce one write message between them.
  EXPECT_FALSE(reg.SetDword(kApp, "One", 1));
  EXPECT_FALSE(reg.SetValues(kCom6, {RegValue{"A", RegType::String, 0, "a", {}},
                                                                   RegValue{"B", RegType::Dword, 2, {}, {}}}));
  EXPECT_FALSE(reg.DeleteValue(kApp, "One"));
  const std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Count(messages, "cannot write settings file"), 1u) << messages;
  EXPECT_NE(messages.find("Not a directory"), std::string::npos) << messages;
  // The changes were applied in memory in order: One was set and then deleted, so it reads as
  // missing, while B from the batch is there.
  EXPECT_FALSE(reg.GetDword(kApp, "One")) << "the changes stay in effect in memory, in order";
  EXPECT_EQ(reg.GetDword(kCom6, "B"), 2u);

  // With the file gone, the next write can create the folder and writes out the whole in-memory
  // state, earlier changes included.
  std::filesystem::remove(dir_.File("blocker"));
  ASSERT_TRUE(reg.SetDword(kApp, "Two", 2)) << "the folder can be made now";
  Registry reread(file);
  EXPECT_EQ(reread.GetString(kCom6, "A"), "a") << "the earlier changes went out too";
  EXPECT_EQ(reread.GetDword(kApp, "Two"), 2u);
  // The delete of One was carried out to the file as well.
  EXPECT_FALSE(reread.GetDword(kApp, "One"));
}

TEST_F(RegistrySafetyTest, KilledBatchWritersLeaveWholeDefinitionsAndNoStrayFiles) {
  const std::string key = std::string(kApp) + "\\Ports\\COM";
  // A fixed seed makes the kill times the same on every run.
  std::mt19937 random(4321);
  for (int round = 0; round < 40; ++round) {
    pid_t child = fork();
    // The child writes until it is killed and never returns to the test framework.
    if (child == 0) {
      Registry reg(file_);
      for (uint32_t i = 0;; ++i) {
        std::vector<RegValue> values;
        // Each batch holds six DWORDs that all equal i, written to one of the ports COM1 to COM30
        // (i % 30 + 1).
        for (const char* name : {"DevHwAddr", "DevIpAddr", "DevTcpPrt", "ComPrtNum", "DevPrtNum", "PortFlags"})
          values.push_back(RegValue{name, RegType::Dword, i, {}, {}});
        std::string port = key;
        port += std::to_string(i % 30 + 1);
        reg.SetValues(port, values);
      }
    }
    ::usleep(std::uniform_int_distribution<useconds_t>(0, 20000)(random));
    ::kill(child, SIGKILL);
    int status = 0;
    // Reaps the child before the next round starts another.
    waitpid(child, &status, 0);
  }
  Registry reg(file_);
  for (const auto& port : reg.EnumSubkeys(std::string(kApp) + "\\Ports")) {
    auto values = reg.EnumValues(std::string(kApp) + "\\Ports\\" + port);
    ASSERT_EQ(values.size(), 6u) << port << " is half written";
    // All six values equal means every batch reached the file whole or not at all.
    for (const auto& value : values) EXPECT_EQ(value.dword, values[0].dword) << port << " mixes two writes";
  }
  // A successful write by a new instance, after which no .tmp file may remain.
  ASSERT_TRUE(reg.SetDword(kApp, "After", 1));
  EXPECT_TRUE(FilesContaining(dir_.path(), ".tmp").empty()) << "the next write removes what killed writers left";
}

TEST_F(RegistrySafetyTest, APlantedTemporaryLinkIsNeverWrittenThrough) {
  const std::string outside = dir_.File("outside.txt");
  std::ofstream(outside) << "precious";
  // The link sits at the settings path plus .tmp and points at a file outside the store.
  ASSERT_EQ(::symlink(outside.c_str(), (file_ + ".tmp").c_str()), 0);
  Registry reg(file_);
  ASSERT_TRUE(reg.SetDword(kApp, "RunIndex", 1));
  // The outside file still holds its text, so the write did not go through the link.
  EXPECT_EQ(*ReadWholeFile(outside), "precious");
  struct stat st;
  ASSERT_EQ(::lstat(file_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // The settings file is a regular file with mode 0600, not the planted link.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RegistrySafetyTest, ALinkedSettingsFileIsWrittenThroughToItsTarget) {
  MakeDirectories(dir_.File("real"), 0700);
  const std::string target = dir_.File("real/corvane.reg");
  // A relative link resolves against the link's own folder, here dir_, to real/corvane.reg.
  ASSERT_EQ(::symlink("real/corvane.reg", file_.c_str()), 0) << "a relative link whose target is not there yet";
  Registry reg(file_);
  ASSERT_TRUE(reg.SetDword(kApp, "RunIndex", 1));
  // A second write checks that the link survived the first.
  ASSERT_TRUE(reg.SetDword(kApp, "RunIndex", 2));
  struct stat st;
  ASSERT_EQ(::lstat(file_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
  // Reading the target directly shows the value went through the link.
  EXPECT_EQ(Registry(target).GetDword(kApp, "RunIndex"), 2u);
}

TEST_F(RegistrySafetyTest, ValuesOfTheBareHiveSurviveAWrite) {
  WriteText("REGEDIT4\n\n[HKEY_CURRENT_USER]\n\"Top\"=\"kept\"\n\n[HKEY_CURRENT_USER\\x]\n\"v\"=dword:00000001\n");
  Registry reg(file_);
  // Writing to x rewrites the file; Top on the bare hive, addressed by the empty key path, must be
  // written back with it.
  ASSERT_TRUE(reg.SetDword("x", "w", 2));
  Registry reread(file_);
  EXPECT_EQ(reread.GetString("", "Top"), "kept");
  EXPECT_EQ(reread.GetDword("x", "v"), 1u);
}

}  // namespace
}  // namespace platform
