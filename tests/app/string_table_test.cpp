/*
 * Checks the resource string table and the formatter. Each listed identifier must load its text
 * exactly, character for character. An identifier with no entry gives a null pointer from
 * LoadString and an empty string from LoadText. FormatText fills printf-style placeholders from a
 * list of strings.
 */
#include "res/string_table.h"

#include <gtest/gtest.h>

#include "res/text_format.h"

namespace {

TEST(StringTable, TextsKeepTheirExactCharacters) {
  struct Case {
    uint32_t id;
    const char* text;
  } cases[] = {
      {res::kIdsAppName, "Corvane"},
      {res::kIdsDefaultRegistryKey, "Kestrune"},
      {res::kIdsCommonControlsTooOld,
       "This application requires version 4.72 or greater for the Windows Common Control DLLs.\n\nThe DLLs can be "
       "installed by upgrading to Microsoft Internet Explorer version 4.01 or greater. "},
      {res::kIdsViewOrGroupNameMay, "A view or group name may not contain \"\\\"."},
      {res::kIdsStatusView, "View:        Unknown"},
      {res::kIdsProtocolLabel, "Protocol: "},
      {res::kIdsMoveNodeQuestion, "Move the %s \"%s\" to the group \"%s\"?"},
      {res::kIdsFileAlreadyExistsOverwriteFile, "The file \"%s\" already exists.  Overwrite file?"},
      {res::kIdsErrorLogFile, "MALVIKLOG.TXT"},
  };
  // The identifier is streamed after each check, so a failing row names the identifier whose text
  // differed.
  for (const auto& c : cases) EXPECT_STREQ(res::LoadString(c.id), c.text) << c.id;
  EXPECT_EQ(res::LoadString(4999), nullptr);
  EXPECT_EQ(res::LoadText(4999), "");
}

TEST(StringTable, FormatTextFillsPlaceholdersSafely) {
  EXPECT_EQ(res::FormatText(res::LoadText(res::kIdsDeleteNodeQuestion), {"view", "Office"}),
            "Delete the view \"Office\"?");
  // Traced: "%d" takes "50" and "%%" becomes one "%". "%s" finds no second argument and becomes
  // empty. "%x" is not a conversion FormatText fills, so it stays as written.
  EXPECT_EQ(res::FormatText("%d%% of %s %x", {"50"}), "50% of  %x") << "missing argument empty, unknown kept";
  // A lone "%" at the very end has no conversion letter after it and is copied unchanged.
  EXPECT_EQ(res::FormatText("trailing %", {}), "trailing %");
}

}  // namespace
