/*
 * Tests LegacyImport, which looks for old INI files in a directory and asks through the prompt
 * before importing each one. A file that is accepted has its timeouts, current view, OEM entries,
 * views and access entries copied into the profile under new key paths and names. The tests check
 * the values and what is skipped, that the NetWare file is asked about before the IP file, that a
 * declined file leaves the profile alone, and that view types already in the profile are kept.
 */
#include "app/legacy_import.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/scripted_prompt.h"
#include "support/temp_dir.h"

namespace app {
namespace {

class LegacyImportTest : public ::testing::Test {
 protected:
  void WriteIni(const std::string& name, const std::string& text) { std::ofstream(dir_.File(name)) << text; }
  // The temp directory is where LegacyImport looks for MALVIKIP.INI and MALVIKNW.INI.
  void Import() { LegacyImport(profile_, dir_.path(), "Corvane"); }

  TempDir dir_;
  // Members are built in declaration order, so dir_ exists before registry_ uses its path, and
  // registry_ exists before profile_ uses it.
  platform::Registry registry_{dir_.File("settings.reg")};
  platform::Profile profile_{registry_, "Software\\Kestrune\\Corvane"};
  platform::ScriptedPrompt prompt_;
  platform::ScopedPrompt installed_{prompt_};
};

TEST_F(LegacyImportTest, ImportsTimeoutsViewsOemAndAccessOfTheIpFile) {
  WriteIni("MALVIKIP.INI",
           "[Timeouts]\nGetTimeout=700\nSetTimeout=0\nBroadcast=99\nMaxBroadcast=4\n"
           "[General]\nCurrentView=Office\n"
           "[OEM]\nABC=1.3.6.1.4.1.1\nABCD=1.3.6.1.4.1.2\nXYZ=1.3.6.1.4.1.3\n"
           "[AllViews]\nOffice=1\nLab=1\n"
           "[View:Office]\nFilter=3\nFilterValue=\nSort=IP Address\nColumns=Name,IP Address\nRefresh=5\nListBuild=0\n"
           "Dev0=10.0.0.1\nDev1=10.0.0.2\nDev3=skipped\n"
           "[View:Lab]\n"
           "[Access]\nDiscoveryPort=4300\nPublic=secret\nEmpty=\n");
  // No answer is queued, yet the file is still imported, so the scripted prompt's default answer
  // counts as consent here.
  Import();
  auto asked = prompt_.asked();
  ASSERT_EQ(asked.size(), 1u);
  // The question names the full path of the file and ends with a space before the closing quote.
  EXPECT_EQ(asked[0].text, "Would you like to import views and settings from " + dir_.File("MALVIKIP.INI") +
                               " (16-bit utility file)? ");
  EXPECT_EQ(asked[0].buttons, platform::Buttons::YesNo);
  EXPECT_EQ(asked[0].icon, platform::Icon::Question);

  EXPECT_EQ(profile_.GetProfileInt("Timeouts", "GetTimeout", 1), 700u);
  EXPECT_EQ(profile_.GetProfileInt("Timeouts", "SetTimeout", 1), 1u) << "zero is not written";
  EXPECT_EQ(profile_.GetProfileInt("Timeouts", "Broadcast", 1), 1u) << "Broadcast is not imported";
  EXPECT_EQ(profile_.GetProfileInt("Timeouts", "MaxBroadcast", 1), 4u);
  EXPECT_EQ(profile_.GetProfileString("General", "CurrentView"), "Office");
  // XYZ has the same shape as ABC but is not imported, so reading stops at ABCD instead of
  // skipping past it.
  EXPECT_EQ(profile_.EnumValues("OEM").size(), 1u) << "stops at the first line of another shape";
  EXPECT_EQ(profile_.GetProfileString("OEM", "ABC"), "1.3.6.1.4.1.1");
  // Importing the IP file gives the TCP/IP view root Type 2 and Icons 14, and each imported view
  // gets Type 6 and Icons 0x100010.
  EXPECT_EQ(profile_.GetProfileInt("Views\\TCP/IP", "Type", 0), 2u);
  EXPECT_EQ(profile_.GetProfileInt("Views\\TCP/IP", "Icons", 0), 14u);
  const std::string office = "Views\\TCP/IP\\Office";
  EXPECT_EQ(profile_.GetProfileInt(office, "Type", 0), 6u);
  EXPECT_EQ(profile_.GetProfileInt(office, "Icons", 0), 0x100010u);
  // The view keys are converted: the empty FilterValue is not written, Sort gains a leading '>',
  // the column Name becomes System Name, and ListBuild=0 is not written, so the default 9 comes
  // back.
  EXPECT_EQ(profile_.GetProfileString(office, "Filter"), "3");
  EXPECT_EQ(profile_.GetProfileString(office, "FilterValue", "absent"), "absent");
  EXPECT_EQ(profile_.GetProfileString(office, "Sort"), ">IP Address");
  EXPECT_EQ(profile_.GetProfileString(office, "Columns"), "System Name,IP Address");
  EXPECT_EQ(profile_.GetProfileInt(office, "Refresh", 0), 5u);
  EXPECT_EQ(profile_.GetProfileInt(office, "ListBuild", 9), 9u);
  EXPECT_EQ(profile_.GetProfileString(office, "Dev1"), "10.0.0.2");
  EXPECT_EQ(profile_.GetProfileString(office, "Dev3", "absent"), "absent") << "stops at the first missing DevN";
  // Lab has an empty section, but because it is listed in AllViews it still gets its Type.
  EXPECT_EQ(profile_.GetProfileInt("Views\\TCP/IP\\Lab", "Type", 0), 6u);
  // The Access section goes to Access\IP, and the key with an empty value is not written.
  EXPECT_EQ(profile_.GetProfileInt("Access\\IP", "DiscoveryPort", 0), 4300u);
  EXPECT_EQ(profile_.GetProfileString("Access\\IP", "Public"), "secret");
  EXPECT_EQ(profile_.GetProfileString("Access\\IP", "Empty", "absent"), "absent");
}

TEST_F(LegacyImportTest, NetWareFileComesFirstWithItsOwnNamesAndNoSkipsAFile) {
  // From the NetWare file the root gets Icons 12, the view gets Type 7, the column Name becomes NW
  // Name, and Access goes to Access\NW.
  WriteIni("MALVIKNW.INI", "[AllViews]\nNw=1\n[View:Nw]\nColumns=Name\n[Access]\nServer=pw\n");
  WriteIni("MALVIKIP.INI", "[General]\nCurrentView=Ip\n");
  // Answers are used in the order of asking, so Yes goes to the NetWare file, which is asked about
  // first, and No goes to the IP file.
  prompt_.AddAnswer(platform::Answer::Yes);
  prompt_.AddAnswer(platform::Answer::No);
  Import();
  ASSERT_EQ(prompt_.asked().size(), 2u);
  EXPECT_NE(prompt_.asked()[0].text.find("MALVIKNW.INI"), std::string::npos);
  EXPECT_EQ(profile_.GetProfileInt("Views\\NetWare", "Icons", 0), 12u);
  EXPECT_EQ(profile_.GetProfileInt("Views\\NetWare\\Nw", "Type", 0), 7u);
  EXPECT_EQ(profile_.GetProfileString("Views\\NetWare\\Nw", "Columns"), "NW Name");
  EXPECT_EQ(profile_.GetProfileString("Access\\NW", "Server"), "pw");
  EXPECT_EQ(profile_.GetProfileString("General", "CurrentView", "none"), "none") << "the IP file was declined";
}

TEST_F(LegacyImportTest, ExistingTypesAreKept) {
  // The root already has a Type, so the import leaves it untouched: Type stays 9 and Icons is
  // never written.
  profile_.WriteProfileInt("Views\\TCP/IP", "Type", 9);
  WriteIni("MALVIKIP.INI", "[AllViews]\n");
  Import();
  EXPECT_EQ(profile_.GetProfileInt("Views\\TCP/IP", "Type", 0), 9u);
  EXPECT_EQ(profile_.GetProfileInt("Views\\TCP/IP", "Icons", 77), 77u);
}

}  // namespace
}  // namespace app
