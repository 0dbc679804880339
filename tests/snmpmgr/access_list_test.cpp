// Community lists: lookup by exact name, pattern and default, and the stored
// section.

#include <gtest/gtest.h>

#include "platform/profile.h"
#include "platform/registry.h"
#include "support/temp_dir.h"
#include "snmpmgr/access_list.h"

namespace snmpmgr {
namespace {

// Lookup order is exact address, then pattern, then the default entry, whatever the order in which
// entries were added.
TEST(FindCommunities, ExactNameBeforePatternBeforeDefault) {
  CAccessList list;
  list.AddOrReplace("10.*", "pattern-get", "pattern-set");
  list.AddOrReplace("10.1.2.3", "exact-get", "exact-set");
  list.AddOrReplace("ACCT-*", "acct-get", "acct-set");
  struct Case {
    const char* address;
    const char* get;
    const char* set;
  } cases[] = {
      {"10.1.2.3", "exact-get", "exact-set"},    // exact wins although the pattern comes first
      {"10.9.9.9", "pattern-get", "pattern-set"},
      {"acct-printer", "acct-get", "acct-set"},  // patterns ignore case
      {"192.168.0.1", "mirlet", "mirlet"},       // "<Default>"
      {"10", "mirlet", "mirlet"},                // "10.*" needs the dot
  };
  for (const Case& c : cases) {
    Communities got = list.FindCommunities(c.address);
    EXPECT_EQ(got.get, c.get) << c.address;
    EXPECT_EQ(got.set, c.set) << c.address;
  }
}

TEST(AccessList, SavesAndLoadsTheSectionAndNeverRemovesTheDefault) {
  TempDir dir;
  platform::Registry registry(dir.File("settings.reg"));
  platform::Profile profile(registry, "Software\\Test\\Corvane");

  // Loading a section that was never saved yields only the default entry with its built-in
  // communities and the built-in discovery port.
  CAccessList empty;
  empty.Load(profile, "Access\\IP");
  ASSERT_EQ(empty.entries().size(), 1u);
  EXPECT_EQ(empty.entries()[0].address, "<Default>");
  EXPECT_EQ(empty.entries()[0].get_community, "mirlet");
  EXPECT_EQ(empty.discovery_port(), 4201u);

  CAccessList list;
  // Adding "<Default>" replaces the communities of the entry that is always present instead of
  // adding a second one.
  list.AddOrReplace("<Default>", "dget", "dset");
  list.AddOrReplace("10.0.0.1", "a", "b");
  list.AddOrReplace("lab-*", "c", "");
  // A second add for the same address replaces the first, so it keeps one place in the list and
  // its new communities win after the reload.
  list.AddOrReplace("10.0.0.1", "a2", "b2");
  list.set_discovery_port(4300);
  EXPECT_FALSE(list.Remove("<Default>"));
  ASSERT_TRUE(list.Save(profile, "Access\\IP"));
  // The "All" key lists the non-default addresses in the order they were first added; the default
  // entry is not listed.
  EXPECT_EQ(profile.GetProfileString("Access\\IP", "All"), "10.0.0.1,lab-*");

  CAccessList loaded;
  loaded.Load(profile, "Access\\IP");
  ASSERT_EQ(loaded.entries().size(), 3u);
  EXPECT_EQ(loaded.FindCommunities("9.9.9.9").get, "dget");
  EXPECT_EQ(loaded.FindCommunities("10.0.0.1").set, "b2");
  // An empty set community survives the save and the reload, and the pattern still matches in any
  // case.
  EXPECT_EQ(loaded.FindCommunities("LAB-7").set, "");
  EXPECT_EQ(loaded.discovery_port(), 4300u);
  EXPECT_TRUE(loaded.Remove("lab-*"));
  EXPECT_EQ(loaded.entries().size(), 2u);
}

}  // namespace
}  // namespace snmpmgr
