/*
 * Tests startup, which is LoadAppEnvironment followed by LoadSettings, against a temporary
 * settings file, program directory and Windows directory, with a scripted prompt installed to
 * record questions. It also tests the pure helpers that parse the command line and global options,
 * pick the default settings path and reset the stored window rectangle.
 */
#include "app/app_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "app/command_line.h"
#include "app/window_rect.h"
#include "platform/file_util.h"
#include "platform/scripted_prompt.h"
#include "support/temp_dir.h"

namespace app {
namespace {

constexpr char kAppKey[] = "Software\\Kestrune\\Corvane";

// A program directory, a Windows directory and a settings file of their own.
class StartupTest : public ::testing::Test {
 protected:
  // The environment variable points the code under test at the temporary Windows directory, where
  // legacy INI files are looked for. The destructor removes it again for later tests.
  StartupTest() {
    platform::MakeDirectories(dir_.File("bin"), 0700);
    platform::MakeDirectories(dir_.File("windows"), 0700);
    ::setenv("CORVANE_WINDIR", dir_.File("windows").c_str(), 1);
  }
  ~StartupTest() override { ::unsetenv("CORVANE_WINDIR"); }

  void WriteFile(const std::string& name, const std::string& text) { std::ofstream(dir_.File(name), std::ios::binary) << text; }

  // Runs both startup steps in the order the program needs them.
  AppEnvironment Start() {
    GlobalOptions options;
    options.program_path = dir_.File("bin/corvane");
    options.settings_file = settings_;
    AppEnvironment env = LoadAppEnvironment(options);
    LoadSettings(env);
    return env;
  }

  TempDir dir_;
  // dir_ is declared first, so it exists when this initializer calls File.
  std::string settings_ = dir_.File("settings.reg");
  platform::ScriptedPrompt prompt_;
  // Declared after prompt_, so the installation ends before the prompt is destroyed.
  platform::ScopedPrompt installed_{prompt_};
};

TEST_F(StartupTest, FirstStartWritesRunIndexLocationAndTheVirtualPortView) {
  AppEnvironment env = Start();
  // Type comes before Icons, the order in which WriteTypeAndIcon writes them; dword:00000010 is
  // icon 16.
  EXPECT_EQ(*platform::ReadWholeFile(settings_),
            "REGEDIT4\n\n"
            "[HKEY_CURRENT_USER\\Software]\n\n"
            "[HKEY_CURRENT_USER\\Software\\Kestrune]\n\n"
            "[HKEY_CURRENT_USER\\Software\\Kestrune\\Corvane]\n\n"
            "[HKEY_CURRENT_USER\\Software\\Kestrune\\Corvane\\General]\n"
            "\"Location\"=\"" + dir_.File("bin/") + "\"\n"
            "\"RunIndex\"=dword:00000001\n\n"
            "[HKEY_CURRENT_USER\\Software\\Kestrune\\Corvane\\OEM]\n\n"
            "[HKEY_CURRENT_USER\\Software\\Kestrune\\Corvane\\Views]\n\n"
            "[HKEY_CURRENT_USER\\Software\\Kestrune\\Corvane\\Views\\VirtualPortView]\n"
            "\"Columns\"=\"System Name,IP Address,H/W Address,Serial #,Port Name,Port #,Virtual Port\"\n"
            "\"Sort\"=\">IP Address\"\n"
            "\"Type\"=dword:00000006\n"
            "\"Icons\"=dword:00000010\n\n");
  EXPECT_EQ(env.settings.get_timeout, 500u);
  EXPECT_EQ(env.settings.warning_mask, 0x23E1u);
  EXPECT_EQ(env.settings.error_mask, 0x30000u);
  EXPECT_TRUE(prompt_.asked().empty()) << "no legacy files, no question";
}

TEST_F(StartupTest, RunIndexCountsToElevenAndOnlyTheFirstRunImports) {
  struct Case {
    uint32_t stored;
    uint32_t after;
    bool imports;
  } cases[] = {{0, 1, true}, {1, 2, false}, {10, 11, false}, {11, 11, false}, {500, 500, false}};
  // The legacy file is there in every case, so only RunIndex decides whether the question is
  // asked.
  WriteFile("windows/MALVIKIP.INI", "[General]\nCurrentView=Old\n");
  for (const auto& c : cases) {
    // Each case starts from an empty settings file.
    std::remove(settings_.c_str());
    if (c.stored) platform::Registry(settings_).SetDword(std::string(kAppKey) + "\\General", "RunIndex", c.stored);
    // Questions pile up across cases, so the count is taken as a difference.
    size_t asked_before = prompt_.asked().size();
    AppEnvironment env = Start();
    EXPECT_EQ(env.profile->GetProfileInt("General", "RunIndex", 99), c.after) << c.stored;
    EXPECT_EQ(prompt_.asked().size() - asked_before, c.imports ? 1u : 0u) << c.stored;
    // Location is written only on the run that imports, since every case starts without it.
    EXPECT_EQ(env.profile->GetProfileString("General", "Location").empty(), !c.imports) << c.stored;
  }
}

TEST_F(StartupTest, BrandingNamesTheRegistryRootAndMakesFilesAbsolute) {
  WriteFile("bin/ZivAde.ini",
            "[General]\nPorgramName=Serial Hub\nCompanyName=Acme\nCompanyAvi=anim.avi\nCompanyBmp=\nCompanyReg=AcmeCo\n");
  AppEnvironment env = Start();
  // A file name in the branding is made absolute against the program directory, but an empty one
  // stays empty.
  EXPECT_EQ(env.branding.company_avi, dir_.File("bin/anim.avi"));
  EXPECT_EQ(env.branding.company_bmp, "");
  EXPECT_EQ(env.display_name, "Serial Hub");
  // CompanyReg replaces the middle piece of the key.
  EXPECT_EQ(env.profile->application_key(), "Software\\AcmeCo\\Corvane") << "the program name never moves the key";
  EXPECT_EQ(MainWindowTitle(env.branding), "Serial Hub - Acme");
}

TEST_F(StartupTest, BadBrandingAndLegacyFilesStartOnDefaultsAndLoseNothing) {
  // A setting written beforehand must survive every bad input.
  platform::Registry(settings_).SetString(std::string(kAppKey) + "\\Ports\\COM7", "Address", "10.0.0.9");
  // The explicit length keeps the embedded null bytes that the literal would otherwise stop at.
  std::string junk = std::string("\x00\xff\x01[General\n", 12) + std::string(70000, 'A') + "\n=\n[[]]\n";
  struct Case {
    const char* why;
    std::string text;
  } cases[] = {
      {"binary junk", junk},
      {"overlong values", "[General]\nPorgramName=" + std::string(100000, 'x') + "\nCompanyReg=" + std::string(300, 'r') + "\n"},
      {"missing sections", "PorgramName=x\nCompanyReg=y\n"},
  };
  for (const auto& c : cases) {
    WriteFile("bin/ZivAde.ini", c.text);
    WriteFile("windows/MALVIKIP.INI", c.text);
    WriteFile("windows/MALVIKNW.INI", c.text);
    GlobalOptions options;
    options.program_path = dir_.File("bin/corvane");
    options.settings_file = settings_;
    // The steps are called separately so the lengths can be checked before LoadSettings runs.
    AppEnvironment env = LoadAppEnvironment(options);
    EXPECT_LE(env.branding.program_name.size(), 255u) << c.why;
    EXPECT_LE(env.registry_key.size(), 255u) << c.why;
    LoadSettings(env);
    EXPECT_EQ(platform::Registry(settings_).GetString(std::string(kAppKey) + "\\Ports\\COM7", "Address"), "10.0.0.9")
        << c.why;
  }
}

TEST_F(StartupTest, VendorTableTakesSevenOemValuesAtMost) {
  platform::Registry reg(settings_);
  const std::string oem = std::string(kAppKey) + "\\OEM";
  // Appended, not `"V" + std::to_string(i)`: GCC 12 at -O3 reports a false -Wrestrict there.
  for (int i = 1; i <= 9; ++i)
    reg.SetString(oem, std::string("V").append(std::to_string(i)), std::string("1.3.6.1.4.1.").append(std::to_string(i)));
  AppEnvironment env = Start();
  const auto& rows = env.vendors.rows();
  // Eight rows: the built-in first row plus V1 to V7, with V8 and V9 left out.
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[0].tag, "CRVN");
  EXPECT_EQ(rows[1].tag, "V1");
  EXPECT_EQ(rows[7].tag, "V7");
  EXPECT_EQ(env.vendors.Find("Tovik"), nullptr) << "a full table gets no Tovik row";
  EXPECT_EQ(*env.vendors.Find("V3"), "1.3.6.1.4.1.3");
  EXPECT_EQ(env.vendors.Find("v3"), nullptr) << "tags compare case-sensitively";
}

TEST_F(StartupTest, VendorTableSkipsOemValuesThatDoNotFitAndAppendsTovik) {
  platform::Registry reg(settings_);
  const std::string oem = std::string(kAppKey) + "\\OEM";
  reg.SetString(oem, "LONGER", "1.2");
  reg.SetString(oem, "ABCD", std::string(50, '1'));
  reg.SetDword(oem, "NUM", 5);
  reg.SetString(oem, "ABC", "1.3.6.1.4.1.99");
  AppEnvironment env = Start();
  // Of the four OEM values only "ABC" is kept; the six-letter tag, the 50-digit value and the
  // DWORD are skipped.
  ASSERT_EQ(env.vendors.rows().size(), 3u);
  EXPECT_EQ(env.vendors.rows()[1].tag, "ABC");
  EXPECT_EQ(env.vendors.rows()[2].tag, "Tovik");
  EXPECT_EQ(env.vendors.rows()[2].oid_root, "1.3.6.1.4.1.32473.2.3.5");
}

TEST_F(StartupTest, EmptyColumnsAreReplacedOnEveryStart) {
  platform::Registry(settings_).SetString(std::string(kAppKey) + "\\Views\\VirtualPortView", "Columns", "");
  Start();
  EXPECT_EQ(platform::Registry(settings_).GetString(std::string(kAppKey) + "\\Views\\VirtualPortView", "Columns"),
            "System Name,IP Address,H/W Address,Serial #,Port Name,Port #,Virtual Port");
  // A non-empty list is left as it is, even a single column.
  platform::Registry(settings_).SetString(std::string(kAppKey) + "\\Views\\VirtualPortView", "Columns", "IP Address");
  Start();
  EXPECT_EQ(platform::Registry(settings_).GetString(std::string(kAppKey) + "\\Views\\VirtualPortView", "Columns"),
            "IP Address");
}

// Text after "/" or "-" is the flag name, keeping its case. The next plain argument becomes its
// value, else "TRUE". An argument before any flag, or a second plain one, is dropped.
TEST(CommandLine, FlagsTakeTheNextPlainArgument) {
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> flags;
  } cases[] = {
      {{"/new", "/v", "Office"}, {{"new", "TRUE"}, {"v", "Office"}}},
      {{"/v"}, {{"v", "TRUE"}}},
      {{"/x", "y", "/v", "z"}, {{"x", "y"}, {"v", "z"}}},
      {{"stray", "-New", "a", "b"}, {{"New", "a"}}},
      {{"/", "value"}, {{"", "value"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseCommandLine(c.args).flags, c.flags);
}

// Only the first argument counts, and any that starts with "/ns" or "-ns", in any case, skips the
// refresh.
TEST(CommandLine, OnlyALeadingNsSwitchSkipsTheFirstRefresh) {
  struct Case {
    std::vector<std::string> args;
    bool skips;
  } cases[] = {
      {{"/ns"}, true},          {{"-NS", "/v", "Lab"}, true}, {{"/nSwhatever"}, true},
      {{"/v", "Lab", "/ns"}, false}, {{"ns"}, false},       {{"/n"}, false},
      {{"/new"}, false},        {{}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(SkipsFirstRefresh(c.args), c.skips) << testing::PrintToString(c.args);
}

TEST(GlobalOptions, SettingsOptionWinsOverTheEnvironment) {
  // The count is given explicitly; "--settings" and its value are taken out of args, while
  // "--headless" stays.
  const char* argv[] = {"corvane", "/new", "--settings", "/tmp/a.reg", "--headless", "/v", "x"};
  GlobalOptions o = ParseGlobalOptions(7, argv, "/tmp/env.reg");
  EXPECT_EQ(o.settings_file, "/tmp/a.reg");
  EXPECT_EQ(o.args, (std::vector<std::string>{"/new", "--headless", "/v", "x"}));
  const char* env_only[] = {"corvane"};
  EXPECT_EQ(ParseGlobalOptions(1, env_only, "/tmp/env.reg").settings_file, "/tmp/env.reg");
  const char* missing[] = {"corvane", "--settings"};
  // "--settings" with nothing after it is an error.
  EXPECT_FALSE(ParseGlobalOptions(2, missing, nullptr).error.empty());
  const char* equals[] = {"corvane", "--settings=/x.reg", "--version"};
  GlobalOptions e = ParseGlobalOptions(3, equals, nullptr);
  EXPECT_EQ(e.settings_file, "/x.reg");
  EXPECT_TRUE(e.show_version);
}

TEST(DefaultSettingsPath, FollowsXdgConfigHome) {
  // The variable is saved and put back so other tests see it unchanged.
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  std::string restore = saved ? saved : "";
  ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(DefaultSettingsPath("Kestrune", "Corvane"), "/cfg/Kestrune/Corvane.reg");
  ::unsetenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  EXPECT_EQ(DefaultSettingsPath("K", "C"), std::string(home ? home : "") + "/.config/K/C.reg");
  if (saved) ::setenv("XDG_CONFIG_HOME", restore.c_str(), 1);
}

TEST(WindowRect, NewInstanceMovesTheStoredSizeToTheCorner) {
  TempDir dir;
  platform::Registry reg(dir.File("s.reg"));
  platform::Profile profile(reg, kAppKey);
  // On a 1025 by 769 screen with nothing stored, the result is 0, 0, 620, 440.
  StoredRect fresh = ResetWindowRectForNewInstance(profile, 1025, 769);
  EXPECT_EQ((std::array{fresh.left, fresh.top, fresh.right, fresh.bottom}), (std::array{0, 0, 620, 440}));
  for (auto [name, value] : {std::pair{"Left", 100}, {"Top", 50}, {"Right", 700}, {"Bottom", 490}})
    profile.WriteProfileInt("General", name, value);
  // The stored 600 by 440 size (700 − 100, 490 − 50) is kept and moved to the top left corner.
  ResetWindowRectForNewInstance(profile, 1024, 768);
  EXPECT_EQ(profile.GetProfileInt("General", "Left", 9), 0u);
  EXPECT_EQ(profile.GetProfileInt("General", "Top", 9), 0u);
  EXPECT_EQ(profile.GetProfileInt("General", "Right", 9), 600u);
  EXPECT_EQ(profile.GetProfileInt("General", "Bottom", 9), 440u);
}

}  // namespace
}  // namespace app
