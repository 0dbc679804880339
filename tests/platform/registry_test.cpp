/*
 * Tests the Registry settings store, kept as REGEDIT4 text under HKEY_CURRENT_USER, and the
 * Profile wrapper over it. Most tests change values through one instance and check them through a
 * fresh Registry on the same path, so each check reflects the file, not memory. They cover case
 * handling, ordering, round trips of awkward text, parser rejections, setting aside corrupt files,
 * the file's mode and layout, and writes by several processes or by ones killed midway.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/file_util.h"
#include "platform/profile.h"
#include "platform/registry_text.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

constexpr char kApp[] = "Software\\Kestrune\\Corvane";

// Full paths of the entries directly in dir whose name contains .corrupt-; subdirectories are not
// searched.
std::vector<std::string> CorruptCopies(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().filename().string().find(".corrupt-") != std::string::npos)
      found.push_back(entry.path().string());
  return found;
}

// "a12": built by appending, because GCC 12 at -O3 reports a false -Wrestrict
// inside `"a" + std::to_string(12)`.
std::string Numbered(const char* prefix, uint32_t number) { return std::string(prefix).append(std::to_string(number)); }

class RegistryTest : public ::testing::Test {
 protected:
  TempDir dir_;
  // The file is two folders deep, and the tests never create them, so the first write has to.
  std::string file_ = dir_.File("sub/dir/corvane.reg");
};

TEST_F(RegistryTest, KeysAndValueNamesIgnoreCaseButKeepIt) {
  Registry reg(file_);
  ASSERT_TRUE(reg.SetDword("Software\\Kestrune\\Corvane\\General", "RunIndex", 1));
  // A different casing of the same key and name overwrites the value, while the stored names keep
  // their first spelling, RunIndex and General.
  ASSERT_TRUE(reg.SetDword("SOFTWARE\\kestrune\\CORVANE\\general", "RUNINDEX", 7));
  EXPECT_EQ(reg.GetDword("software\\KESTRUNE\\corvane\\GENERAL", "runindex"), 7u);
  auto values = reg.EnumValues("Software\\Kestrune\\Corvane\\General");
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].name, "RunIndex");
  EXPECT_EQ(reg.EnumSubkeys("software\\kestrune\\corvane"), std::vector<std::string>{"General"});
}

TEST_F(RegistryTest, SubkeysSortIgnoringCaseValuesKeepCreationOrder) {
  Registry reg(file_);
  // Each key is made by its full path; the slash in TCP/IP is part of one name, not a separator.
  for (const char* key : {"zeta", "Alpha", "beta", "TCP/IP", "Gamma"}) reg.CreateKey(std::string(kApp) + "\\Views\\" + key);
  for (const char* name : {"Columns", "Sort", "Type", "Icons", "Alpha"})
    reg.SetString(std::string(kApp) + "\\Views\\beta", name, name);
  Registry reread(file_);
  EXPECT_EQ(reread.EnumSubkeys(std::string(kApp) + "\\Views"),
            (std::vector<std::string>{"Alpha", "beta", "Gamma", "TCP/IP", "zeta"}));
  std::vector<std::string> names;
  for (const auto& v : reread.EnumValues(std::string(kApp) + "\\Views\\beta")) names.push_back(v.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Columns", "Sort", "Type", "Icons", "Alpha"}));
}

// The cases take quotes, backslashes, brackets, control characters, UTF-8 and an empty value name
// through the file and back.
TEST_F(RegistryTest, AwkwardNamesAndTextsRoundTripThroughTheFile) {
  struct Case {
    std::string key, name, text;
  } cases[] = {
      {"Views\\TCP/IP", "Filter", "a/b"},
      {"Views\\\"quoted\" key", "say \"hi\"", "\"\""},
      {"Back", "back\\slash\\", "C:\\dir\\file.txt\\"},
      {"Brackets]", "[x]", "]["},
      {"Lines", "multi\nline", "one\r\ntwo\tthree\x01"},
      {"Utf8", "Gr\xc3\xb6\xc3\x9f" "e", "\xe2\x82\xac 5"},
      {"Empty", "", ""},
  };
  {
    Registry reg(file_);
    for (const auto& c : cases) ASSERT_TRUE(reg.SetString(std::string(kApp) + "\\" + c.key, c.name, c.text));
    reg.SetBinary(kApp, "Bytes", {0x00, 0xff, 0x10});
    // The largest DWORD checks that no bit is lost in the file.
    reg.SetDword(kApp, "Big", 0xFFFFFFFFu);
  }
  Registry reread(file_);
  for (const auto& c : cases)
    EXPECT_EQ(reread.GetString(std::string(kApp) + "\\" + c.key, c.name), c.text) << c.key;
  EXPECT_EQ(reread.GetValue(kApp, "Bytes")->bytes, (std::vector<uint8_t>{0x00, 0xff, 0x10}));
  EXPECT_EQ(reread.GetDword(kApp, "Big"), 0xFFFFFFFFu);
  // "TCP/IP" is one key, not two.
  EXPECT_EQ(reread.EnumSubkeys(std::string(kApp) + "\\Views"), (std::vector<std::string>{"\"quoted\" key", "TCP/IP"}));
}

// Key names with a newline or tab are refused, while a value name with a newline is accepted by
// the round-trip test above.
TEST_F(RegistryTest, KeyNamesWithControlCharactersAreRefused) {
  Registry reg(file_);
  EXPECT_FALSE(reg.SetDword(std::string(kApp) + "\\Views\\two\nlines", "Type", 6));
  EXPECT_FALSE(reg.CreateKey(std::string(kApp) + "\\tab\there"));
  EXPECT_TRUE(reg.SetDword(std::string(kApp) + "\\Views\\fine", "Type", 6));
  // The file still parses after the refused writes.
  EXPECT_NE(ParseRegistryText(*ReadWholeFile(file_)), nullptr);
  EXPECT_EQ(Registry(file_).EnumSubkeys(std::string(kApp) + "\\Views"), std::vector<std::string>{"fine"});
}

TEST_F(RegistryTest, WrongTypeReadsAsMissing) {
  Registry reg(file_);
  reg.SetString(kApp, "Number", "42");
  // A string value read as a DWORD gives no value; "42" is not converted.
  EXPECT_FALSE(reg.GetDword(kApp, "Number"));
  EXPECT_EQ(reg.GetString(kApp, "Number"), "42");
}

TEST_F(RegistryTest, DeleteKeyTakesTheSubtreeDeleteValueOnlyTheValue) {
  Registry reg(file_);
  reg.SetDword(std::string(kApp) + "\\Views\\TCP/IP\\Office", "Type", 6);
  reg.SetDword(std::string(kApp) + "\\Views\\TCP/IP", "Type", 2);
  reg.SetDword(std::string(kApp) + "\\Views", "Keep", 1);
  reg.SetDword(std::string(kApp) + "\\Views", "Drop", 1);
  // The key is deleted through a different casing and its subkey Office goes with it.
  EXPECT_TRUE(reg.DeleteKey(std::string(kApp) + "\\views\\tcp/ip"));
  EXPECT_TRUE(reg.DeleteValue(std::string(kApp) + "\\Views", "DROP"));
  // Deleting a key that does not exist still returns true.
  EXPECT_TRUE(reg.DeleteKey(std::string(kApp) + "\\No\\Such"));
  Registry reread(file_);
  EXPECT_FALSE(reread.KeyExists(std::string(kApp) + "\\Views\\TCP/IP\\Office"));
  EXPECT_FALSE(reread.KeyExists(std::string(kApp) + "\\Views\\TCP/IP"));
  // Only Keep is left in Views.
  EXPECT_EQ(reread.EnumValues(std::string(kApp) + "\\Views").size(), 1u);
  EXPECT_EQ(reread.GetDword(std::string(kApp) + "\\Views", "Keep"), 1u);
}

TEST_F(RegistryTest, FileIsPrivateAndReadableRegedit4) {
  Registry reg(file_);
  reg.SetDword(std::string(kApp) + "\\General", "RunIndex", 42);
  reg.SetString(std::string(kApp) + "\\General", "Location", "/opt/corvane/");
  struct stat st;
  ASSERT_EQ(::stat(file_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Each ancestor key gets its own section, even without values, parent before child, and each
  // section ends in a blank line; 42 is written as the eight hex digits 0000002a.
  EXPECT_EQ(*ReadWholeFile(file_),
            "REGEDIT4\n\n"
            "[HKEY_CURRENT_USER\\Software]\n\n"
            "[HKEY_CURRENT_USER\\Software\\Kestrune]\n\n"
            "[HKEY_CURRENT_USER\\Software\\Kestrune\\Corvane]\n\n"
            "[HKEY_CURRENT_USER\\Software\\Kestrune\\Corvane\\General]\n"
            "\"RunIndex\"=dword:0000002a\n"
            "\"Location\"=\"/opt/corvane/\"\n\n");
}

TEST_F(RegistryTest, SeesWritesOfAnotherInstance) {
  Registry a(file_), b(file_);
  a.SetDword(kApp, "One", 1);
  // b reads a's write without reopening, so reads go back to the file.
  EXPECT_EQ(b.GetDword(kApp, "One"), 1u);
  b.SetDword(kApp, "Two", 2);
  // a's later write merges with b's value instead of writing a's older picture of the file.
  a.SetDword(kApp, "Three", 3);  // must not drop b's value
  Registry c(file_);
  EXPECT_EQ(c.EnumValues(kApp).size(), 3u);
}

TEST(RegistryTextTest, RejectsMalformedFiles) {
  struct Case {
    const char* text;
    const char* why;
  } cases[] = {
      {"garbage\n", "no REGEDIT4 header"},
      {"REGEDIT4\n\"a\"=dword:1\n", "value before any key"},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\x]\n", "another hive"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\x\n", "unclosed key"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\x]\n\"a\"=dword:123456789\n", "dword too long"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\x]\n\"a\"=\"unterminated\n", "unterminated text"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\x]\n\"a\"=hex:0g\n", "bad hex"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\x]\n\"a\"=\"x\" junk\n", "junk after value"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\x]\n\"a\\q\"=\"x\"\n", "unknown escape"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\x]\n\x01\x02\x03\n", "binary junk"},
  };
  // Each malformed text makes the parser return nullptr instead of a partial hive.
  for (const auto& c : cases) EXPECT_EQ(ParseRegistryText(c.text), nullptr) << c.why;
  // An empty text parses to an empty hive, not to a failure.
  EXPECT_NE(ParseRegistryText(""), nullptr) << "an empty file is an empty hive";
  EXPECT_NE(ParseRegistryText("REGEDIT4\r\n; comment\r\n[HKEY_CURRENT_USER\\x]\r\n@=\"d\"\r\n"), nullptr)
      << "CRLF, comments and default values";
}

TEST_F(RegistryTest, CorruptFileIsSetAsideNotOverwritten) {
  // Nothing has written yet, so the folder must be made before the junk can be placed.
  MakeDirectories(ParentDirectory(file_), 0700);
  const std::string junk = "REGEDIT4\n[HKEY_CURRENT_USER\\x]\n\"broken\n\x7f\x01";
  { std::ofstream(file_) << junk; }
  testing::internal::CaptureStderr();
  Registry reg(file_);
  std::string warning = testing::internal::GetCapturedStderr();
  // The broken file is renamed aside, not parsed in part, and the hive starts empty.
  EXPECT_NE(warning.find("moved aside"), std::string::npos);
  EXPECT_FALSE(reg.KeyExists("x"));
  reg.SetDword(kApp, "RunIndex", 1);
  auto copies = CorruptCopies(ParentDirectory(file_));
  ASSERT_EQ(copies.size(), 1u);
  // The set-aside copy keeps the junk byte for byte, while the write made a new settings file.
  EXPECT_EQ(*ReadWholeFile(copies[0]), junk);
  EXPECT_EQ(Registry(file_).GetDword(kApp, "RunIndex"), 1u);
}

// Two forked children each write 500 distinct names into the same key; all 1000 must be there, so
// neither process's writes discard the other's.
TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kWrites = 500;
  auto writer = [&](const char* prefix) {
    Registry reg(file_);
    for (int i = 0; i < kWrites; ++i)
      if (!reg.SetDword(std::string(kApp) + "\\Load", Numbered(prefix, static_cast<uint32_t>(i)), static_cast<uint32_t>(i)))
        _exit(1);
    _exit(0);
  };
  pid_t a = fork();
  if (a == 0) writer("a");
  pid_t b = fork();
  if (b == 0) writer("b");
  int status_a = 0, status_b = 0;
  waitpid(a, &status_a, 0);
  waitpid(b, &status_b, 0);
  ASSERT_TRUE(WIFEXITED(status_a) && WEXITSTATUS(status_a) == 0);
  ASSERT_TRUE(WIFEXITED(status_b) && WEXITSTATUS(status_b) == 0);
  Registry reg(file_);
  EXPECT_EQ(reg.EnumValues(std::string(kApp) + "\\Load").size(), 2u * kWrites);
  // A step of 37 samples i = 0, 37, ... 481.
  for (int i = 0; i < kWrites; i += 37) {
    EXPECT_EQ(reg.GetDword(std::string(kApp) + "\\Load", Numbered("a", static_cast<uint32_t>(i))), static_cast<uint32_t>(i));
    EXPECT_EQ(reg.GetDword(std::string(kApp) + "\\Load", Numbered("b", static_cast<uint32_t>(i))), static_cast<uint32_t>(i));
  }
}

TEST_F(RegistryTest, KilledWriterAlwaysLeavesAWholeFile) {
  std::mt19937 random(12345);
  std::string previous_text;
  for (int round = 0; round < 50; ++round) {
    pid_t child = fork();
    if (child == 0) {
      Registry reg(file_);
      // The child cycles through 40 names with texts of 0 to 299 characters, so every write
      // replaces a file of varying size.
      for (uint32_t i = 0;; ++i) reg.SetString(std::string(kApp) + "\\Kill", Numbered("v", i % 40), std::string(i % 300, 'x'));
    }
    ::usleep(std::uniform_int_distribution<useconds_t>(0, 20000)(random));
    ::kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    auto text = ReadWholeFile(file_);
    // No file yet means the child died before its first write.
    if (!text) continue;  // killed before the first write
    // The file must parse after every kill.
    ASSERT_NE(ParseRegistryText(*text), nullptr) << "round " << round;
  }
  // No child ever found a broken file to set aside.
  EXPECT_TRUE(CorruptCopies(ParentDirectory(file_)).empty());
}

TEST_F(RegistryTest, ProfileFunctionsWorkInSectionsOfTheApplicationKey) {
  Registry reg(file_);
  // The application key this builds equals kApp, as the next check shows.
  Profile profile(reg, ApplicationKeyPath("Kestrune", "Corvane"));
  EXPECT_EQ(profile.application_key(), kApp);
  // Missing values return the defaults given.
  EXPECT_EQ(profile.GetProfileInt("General", "RunIndex", 5), 5u);
  EXPECT_EQ(profile.GetProfileString("General", "Location", "none"), "none");
  profile.WriteProfileInt("General", "RunIndex", 1);
  profile.WriteProfileString("Views\\VirtualPortView", "Sort", ">IP Address");
  EXPECT_EQ(profile.GetProfileInt("general", "runindex", 5), 1u);
  // A DWORD read as a string returns the default.
  EXPECT_EQ(profile.GetProfileString("General", "RunIndex", "text"), "text") << "a DWORD is not a string";
  EXPECT_EQ(reg.GetString(std::string(kApp) + "\\Views\\VirtualPortView", "Sort"), ">IP Address");
  EXPECT_EQ(profile.GetSectionKey("OEM"), std::string(kApp) + "\\OEM");
  // Nothing but GetSectionKey named OEM before this, so that call made the section.
  EXPECT_TRUE(profile.SectionExists("OEM"));
  // An empty section name stands for the application key itself.
  EXPECT_EQ(profile.EnumSubkeys(""), (std::vector<std::string>{"General", "OEM", "Views"}));
  EXPECT_TRUE(profile.DeleteProfileValue("General", "RunIndex"));
  EXPECT_TRUE(profile.EnumValues("General").empty());
  // Deleting a section takes its subsections with it.
  EXPECT_TRUE(profile.DeleteProfileKey("Views"));
  EXPECT_FALSE(profile.SectionExists("Views\\VirtualPortView"));
  EXPECT_FALSE(profile.DeleteProfileKey("")) << "the application key itself is never deleted";
}

}  // namespace
}  // namespace platform
