/*
 * Checks the INI functions modelled on the Windows profile API against files written by the
 * fixture. Covered are value lookup with trimming, quotes, case-insensitive names and buffer cuts,
 * and integer parsing. Also covered are NUL-separated section and key lists, tolerance of junk
 * input, and writes that edit only the lines they touch. Each test writes its file with Write,
 * then reads it back through the functions under test.
 */
#include "platform/ini.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/file_util.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

class IniTest : public ::testing::Test {
 protected:
  // Binary mode passes "\r\n" line ends and NUL bytes to the file unchanged, and the stream
  // truncates any earlier content.
  void Write(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }
  TempDir dir_;
  // Members initialise in declaration order, so dir_ exists before file_ asks it for a path.
  std::string file_ = dir_.File("ZivAde.ini");
};

TEST_F(IniTest, ReadsValuesLikeTheWindowsProfileFunctions) {
  Write("; branding\r\n[General]\r\n  PorgramName = Corvane Pro  \r\nCompanyName=\"  Quoted  \"\r\n"
        "CompanyHttp='http://x'\r\nEmpty=\r\nNumber= 42abc\r\nNegative=-5\r\nText=abc\r\n"
        "[general]\r\nPorgramName=second section loses\r\n[Other]\r\nPorgramName=other\r\n");
  struct Case {
    const char* section;
    const char* key;
    size_t buffer;
    const char* want;
    const char* why;
  } cases[] = {
      {"General", "PorgramName", 256, "Corvane Pro", "blanks around key and value dropped"},
      {"GENERAL", "porgramname", 256, "Corvane Pro", "names ignore case; the first section answers"},
      {"General", "CompanyName", 256, "  Quoted  ", "matching quotes removed, inner blanks kept"},
      {"General", "CompanyHttp", 256, "http://x", "single quotes too"},
      {"General", "Empty", 256, "", "an empty value is not the default"},
      {"General", "PorgramName", 8, "Corvane", "cut to the buffer minus its NUL"},
      {"General", "PorgramName", 1, "", "a one-byte buffer holds only the NUL"},
      {"General", "Missing", 256, "dflt", "missing key gives the default"},
      {"Nowhere", "PorgramName", 256, "dflt", "missing section gives the default"},
      {"Other", "PorgramName", 256, "other", "sections are separate"},
  };
  // The default carries trailing blanks, yet the missing-key and missing-section cases expect
  // "dflt", so the default is trimmed as well.
  for (const auto& c : cases)
    EXPECT_EQ(GetPrivateProfileString(c.section, c.key, "dflt  ", c.buffer, file_), c.want) << c.why;
  EXPECT_EQ(GetPrivateProfileString("General", "x", "dflt", 256, dir_.File("missing.ini")), "dflt");
  // "42abc" reads as its leading digits, 42. "-5" reads as its unsigned 32-bit wrap, "abc" as 0,
  // and an empty or missing value gives the default 7.
  EXPECT_EQ(GetPrivateProfileInt("General", "Number", 7, file_), 42u);
  EXPECT_EQ(GetPrivateProfileInt("General", "Negative", 7, file_), static_cast<uint32_t>(-5));
  EXPECT_EQ(GetPrivateProfileInt("General", "Text", 7, file_), 0u);
  EXPECT_EQ(GetPrivateProfileInt("General", "Empty", 7, file_), 7u);
  EXPECT_EQ(GetPrivateProfileInt("General", "Missing", 7, file_), 7u);
}

TEST_F(IniTest, ListsSectionsAndKeysAndCutsThemAsWindowsDoes) {
  Write("[OEM]\nABC=1.3.6.1\nDEF = 1.3.6.2\n; note\njunk line\n[AllViews]\nOffice=1\nLab=1\n");
  // Each entry is "key=value", with blanks around '=' dropped and comment and junk lines skipped.
  // Each entry ends in a NUL and the list adds one more: 11+1+11+1+1 = 25 bytes.
  EXPECT_EQ(GetPrivateProfileSection("OEM", 1024, file_), std::string("ABC=1.3.6.1\0DEF=1.3.6.2\0\0", 25));
  EXPECT_EQ(SplitProfileList(GetPrivateProfileSection("OEM", 1024, file_)),
            (std::vector<std::string>{"ABC=1.3.6.1", "DEF=1.3.6.2"}));
  // Section names match regardless of case, and only key names are listed.
  EXPECT_EQ(GetPrivateProfileKeys("allviews", 1024, file_), std::string("Office\0Lab\0\0", 12));
  // Too small: buffer - 2 characters, then two NULs.
  EXPECT_EQ(GetPrivateProfileKeys("AllViews", 8, file_), std::string("Office\0\0", 8));
  // A 5-byte buffer keeps 5-2 = 3 characters ("Off") plus two NULs. The 8-byte buffer above fits
  // exactly "Office" and drops Lab.
  EXPECT_EQ(GetPrivateProfileKeys("AllViews", 5, file_), std::string("Off\0\0", 5));
  // A missing section gives a single NUL, not the two NULs that end a list.
  EXPECT_EQ(GetPrivateProfileKeys("Missing", 1024, file_), std::string(1, '\0'));
}

TEST_F(IniTest, JunkOverlongLinesAndNulBytesNeverBreakReading) {
  // Control bytes, a 100000-byte line, a 5000-byte value, a NUL inside a key and an unclosed
  // header all come before later lines that must still parse.
  std::string junk = "\x01\x02\xff\xfe[[[=\n";
  junk += std::string(100000, 'x') + "\n";
  junk += "[General]\nCompanyName=" + std::string(5000, 'y') + "\n";
  junk += std::string("Bad\0Key=value\n", 14);
  junk += "[Unclosed\nCompanyReg=Acme\n";
  Write(junk);
  // The 5000-byte value is cut to the 256-byte buffer minus its NUL, leaving 255 bytes.
  EXPECT_EQ(GetPrivateProfileString("General", "CompanyName", "", 256, file_), std::string(255, 'y'));
  // The NUL inside "Bad\0Key" is dropped, so the key is found as "BadKey".
  EXPECT_EQ(GetPrivateProfileString("General", "BadKey", "", 256, file_), "value");
  EXPECT_EQ(GetPrivateProfileString("General", "CompanyReg", "", 256, file_), "Acme")
      << "an unclosed header is an ordinary line, so the key stays in [General]";
}

TEST_F(IniTest, WritesChangeOnlyTheirOwnLines) {
  Write("; keep me\n[General]\nA=1\n\n[Other]\nB=2\n");
  ASSERT_TRUE(WritePrivateProfileString("general", std::string("a"), std::string("10"), file_));
  ASSERT_TRUE(WritePrivateProfileString("General", std::string("C"), std::string("3"), file_));
  ASSERT_TRUE(WritePrivateProfileString("New", std::string("D"), std::string("4"), file_));
  // A replaced key takes the case of the write ("a=10"). A new key goes after the section's last
  // key and before its blank line, and a new section is appended at the end of the file.
  EXPECT_EQ(*ReadWholeFile(file_), "; keep me\n[General]\na=10\nC=3\n\n[Other]\nB=2\n[New]\nD=4\n");
  ASSERT_TRUE(WritePrivateProfileString("General", std::string("A"), std::nullopt, file_));
  // A null value removes only its key, while a null key removes the whole section including its
  // header.
  ASSERT_TRUE(WritePrivateProfileString("Other", std::nullopt, std::nullopt, file_));
  EXPECT_EQ(*ReadWholeFile(file_), "; keep me\n[General]\nC=3\n\n[New]\nD=4\n");
  // Writing to a file that does not exist yet creates it.
  ASSERT_TRUE(WritePrivateProfileString("Fresh", std::string("K"), std::string("v"), dir_.File("new.ini")));
  EXPECT_EQ(GetPrivateProfileString("Fresh", "K", "", 256, dir_.File("new.ini")), "v");
}

}  // namespace
}  // namespace platform
