/*
 * Tests moving a key within a small tree of keys under kViews. A successful move writes the whole
 * subtree to the file, a refused move leaves the file byte for byte as it was, and a change of
 * case alone renames the key. Each check reads through a fresh Registry on the same file, so it
 * sees what was written, not what one instance holds in memory.
 */
#include <gtest/gtest.h>

#include "platform/file_util.h"
#include "platform/registry.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

constexpr char kViews[] = "Software\\Kestrune\\Corvane\\Views";

class RegistryMoveTest : public ::testing::Test {
 protected:
  // Office has a value and a subkey Inner, so a move has a subtree to carry; Lab is there to
  // collide with.
  RegistryMoveTest() {
    reg.SetDword(Key("Office"), "Type", 6);
    reg.SetString(Key("Office"), "dev0", "10.0.0.1");
    reg.SetDword(Key("Office\\Inner"), "Type", 2);
    reg.SetDword(Key("Lab"), "Type", 6);
  }
  static std::string Key(const std::string& rest) { return std::string(kViews) + "\\" + rest; }
  TempDir dir;
  // Members are built in declaration order, so dir exists before file is named and file before reg
  // opens it.
  std::string file = dir.File("corvane.reg");
  Registry reg{file};
};

TEST_F(RegistryMoveTest, MovesTheWholeSubtreeInOneWrite) {
  ASSERT_TRUE(reg.MoveKey(Key("Office"), Key("Folder\\Front")));
  Registry fresh(file);  // what the file holds
  EXPECT_FALSE(fresh.KeyExists(Key("Office")));
  EXPECT_EQ(fresh.GetString(Key("Folder\\Front"), "dev0"), "10.0.0.1");
  EXPECT_EQ(fresh.GetDword(Key("Folder\\Front\\Inner"), "Type"), 2u);
}

TEST_F(RegistryMoveTest, RefusedMovesChangeNothing) {
  // Snapshot of the file text, compared once all four refused moves have run.
  const auto before = ReadWholeFile(file);
  EXPECT_FALSE(reg.MoveKey(Key("Office"), Key("lab")));            // exists, in another case
  EXPECT_FALSE(reg.MoveKey(Key("Missing"), Key("Elsewhere")));     // no source
  EXPECT_FALSE(reg.MoveKey(Key("Office"), Key("Office\\Inner\\X")));  // into itself
  EXPECT_FALSE(reg.MoveKey(Key("Office"), Key("Bad\nName")));
  EXPECT_EQ(ReadWholeFile(file), before);
}

TEST_F(RegistryMoveTest, SamePathInAnotherCaseRenamesTheKey) {
  ASSERT_TRUE(reg.MoveKey(Key("Office"), Key("OFFICE")));
  Registry fresh(file);
  // Subkeys sort ignoring case, so Lab comes before OFFICE, and the new spelling is kept.
  EXPECT_EQ(fresh.EnumSubkeys(kViews), (std::vector<std::string>{"Lab", "OFFICE"}));
  EXPECT_EQ(fresh.GetString(Key("OFFICE"), "dev0"), "10.0.0.1");
}

}  // namespace
}  // namespace platform
