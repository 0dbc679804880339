/*
 * Tests ViewRecord against a fresh ViewStore. Each test writes raw strings and numbers under
 * kPath, then loads a record for a ViewNode of type 6 under a root. It then checks the parsed
 * values, what Save or SaveAll writes and returns, and that a second load after a save gives back
 * what the first load held. The table-driven test feeds corrupt Columns, ColWidths and Sort
 * values; the fixture tests cover defaults, filters, search lists, sort direction and save result
 * codes.
 */
#include "views/view_record.h"

#include <gtest/gtest.h>

#include "view_store_fixture.h"
#include "views/view_node.h"

using namespace views;

namespace {

// Store key of the view under test; its two parts match the names given to the root and node
// ViewNodes built in each test.
constexpr char kPath[] = "Views\\Office";

// Everything a loaded record exposes, copied so that two records can be compared field by field
// after a save and reload.
struct Loaded {
  std::vector<ColumnId> columns;
  bool auto_widths;
  std::vector<int> widths;  // of the listed columns
  SortOrder sort;
  ColumnId filter_column;
  std::vector<std::string> filter_values;
  std::vector<std::string> search_list;
};

// Widths are read per listed column, so widths[i] belongs to columns[i].
Loaded Snapshot(const ViewRecord& r) {
  Loaded s{r.columns(), r.auto_widths(), {}, r.sort(), r.filter_column(), r.filter_values(), r.search_list()};
  for (ColumnId id : r.columns()) s.widths.push_back(r.ColumnWidth(id));
  return s;
}

// One corrupt stored definition: the raw Columns, ColWidths and Sort strings written to the store,
// and the columns, widths and sort the record must show after loading them; why labels the case in
// the trace.
struct CorruptCase {
  const char* why;
  const char* columns;
  const char* widths;
  const char* sort;
  std::vector<ColumnId> want_columns;
  std::vector<int> want_widths;
  SortOrder want_sort;
};

// Stored values that make no sense load with fallbacks; the rest still loads.
const CorruptCase kCorrupt[] = {
    {"a foreign title ends the column list", "System Name,Fax,IP Address", "Auto", ">IP Address",
     {kColSystemName}, {140}, {kColIpAddress, false}},
    {"more titles than the catalogue holds are cut at its size",
     "System Name,System Name,System Name,System Name,System Name,System Name,System Name,System Name,"
     "System Name,System Name,System Name,System Name,System Name,System Name,System Name,System Name,"
     "System Name,System Name,System Name,System Name,System Name,System Name,System Name,System Name,"
     "System Name,System Name,System Name,System Name,System Name,System Name,System Name,IP Address",
     "", ">System Name", std::vector<ColumnId>(29, kColSystemName), std::vector<int>(29, 140),
     {kColSystemName, false}},
    {"an unknown first title leaves the first column", "Fax", "", "<Serial #", {kColSystemName}, {140},
     {kColSerialNumber, true}},
    {"sort without its direction character", "IP Address", "", "IP Address", {kColIpAddress}, {100},
     {kColSystemName, false}},
    {"sort on a title the catalogue does not know", "IP Address", "", "<Fax", {kColIpAddress}, {100},
     {kColSystemName, false}},
    {"an empty sort value", "IP Address", "", "", {kColIpAddress}, {100}, {kColSystemName, false}},
    {"stored widths apply to the listed columns", "System Name,IP Address", "200,0", ">Serial #",
     {kColSystemName, kColIpAddress}, {200, 100}, {kColSerialNumber, false}},
    {"widths that are not numbers fall back to the defaults", "System Name,IP Address", "200,wide", ">IP Address",
     {kColSystemName, kColIpAddress}, {140, 100}, {kColIpAddress, false}},
    {"a negative width falls back", "System Name,IP Address", "-5,300", ">IP Address",
     {kColSystemName, kColIpAddress}, {140, 100}, {kColIpAddress, false}},
    {"a huge width falls back", "System Name,IP Address", "99999999999,300", ">IP Address",
     {kColSystemName, kColIpAddress}, {140, 100}, {kColIpAddress, false}},
    {"more widths than columns are ignored", "System Name", "150,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,"
     "18,19,20,21,22,23,24,25,26,27,28,29,30,31", ">IP Address", {kColSystemName}, {150}, {kColIpAddress, false}},
};

// Each case gets its own store, so no value leaks into the next case. Going by the expectations,
// "Auto" or empty widths give the defaults 140 for System Name and 100 for IP Address, and 32
// titles load as 29 columns.
TEST(ViewRecordTest, CorruptDefinitionsLoadWithFallbacksAndSaveBackWhatLoaded) {
  for (const auto& c : kCorrupt) {
    SCOPED_TRACE(c.why);
    ViewStore store;
    store.AddNode(kPath, 6);
    store.Set(kPath, "Columns", c.columns);
    store.Set(kPath, "ColWidths", c.widths);
    store.Set(kPath, "Sort", c.sort);
    ViewNode root("Views", nullptr, 1, 0);
    ViewNode node("Office", &root, 6, 16);
    ViewRecord record(store.profile());
    ASSERT_TRUE(record.Load(node));
    const Loaded first = Snapshot(record);
    EXPECT_EQ(first.columns, c.want_columns);
    // Example from the table: widths "200,0" give {200, 100}, with only the zero replaced by its
    // default, while "200,wide" or "-5,300" give {140, 100}, both defaults.
    EXPECT_EQ(first.widths, c.want_widths);
    EXPECT_EQ(first.sort, c.want_sort);

    // SaveAll rather than Save, since Save writes only changed groups and nothing was changed; the
    // reload shows that saving the repaired values does not change what a load sees.
    record.SaveAll();
    ViewRecord again(store.profile());
    ASSERT_TRUE(again.Load(node));
    const Loaded second = Snapshot(again);
    EXPECT_EQ(second.columns, first.columns);
    EXPECT_EQ(second.widths, first.widths);
    EXPECT_EQ(second.sort, first.sort);
  }
}

class ViewRecordStoreTest : public ::testing::Test {
 protected:
  ViewRecordStoreTest() { store.AddNode(kPath, 6); }
  // EXPECT rather than ASSERT because gtest's fatal assertions need a void function; each call
  // builds a new record, so it sees every value stored before the call.
  ViewRecord Loaded() {
    ViewRecord r(store.profile());
    EXPECT_TRUE(r.Load(node));
    return r;
  }
  ViewStore store;
  ViewNode root{"Views", nullptr, 1, 0};
  ViewNode node{"Office", &root, 6, 16};
};

TEST_F(ViewRecordStoreTest, AbsentValuesTakeTheDefaults) {
  ViewRecord r = Loaded();
  EXPECT_EQ(r.columns(), std::vector<ColumnId>{kColSystemName});
  EXPECT_TRUE(r.auto_widths());
  EXPECT_EQ(r.sort(), (SortOrder{kColSystemName, false}));
  EXPECT_EQ(r.filter_column(), kNoColumn);
  EXPECT_TRUE(r.search_local());
  EXPECT_FALSE(r.search_listed());
  EXPECT_EQ(r.refresh_seconds(), 0u);
  EXPECT_FALSE(r.IsModified());
}

// Nodes of type 2 and 7 are refused even though they share the root of the accepted view.
TEST_F(ViewRecordStoreTest, OnlyATcpIpViewLoads) {
  ViewNode folder("Group", &root, 2, 0);
  ViewNode netware("Novell", &root, 7, 16);
  ViewRecord r(store.profile());
  EXPECT_FALSE(r.Load(folder));
  EXPECT_FALSE(r.Load(netware));
}

// "a,,b" keeps its empty middle piece, but "a," gives no empty last piece; "No Filter" loads as
// kNoColumn.
TEST_F(ViewRecordStoreTest, FilterValuesKeepEmptyPiecesButNotATrailingComma) {
  store.Set(kPath, "Filter", "IP Address");
  store.Set(kPath, "FilterValue", "a,,b");
  EXPECT_EQ(Loaded().filter_values(), (std::vector<std::string>{"a", "", "b"}));
  store.Set(kPath, "FilterValue", "a,");
  EXPECT_EQ(Loaded().filter_values(), (std::vector<std::string>{"a"}));
  EXPECT_EQ(Loaded().filter_column(), kColIpAddress);
  store.Set(kPath, "Filter", "No Filter");
  EXPECT_EQ(Loaded().filter_column(), kNoColumn);
}

// Entries are read from dev0 upward; the empty dev1 ends the list, so dev2 is never read.
TEST_F(ViewRecordStoreTest, SearchListStopsAtTheFirstEmptyEntry) {
  store.Set(kPath, "dev0", "10.0.0.1");
  store.Set(kPath, "dev1", "");
  store.Set(kPath, "dev2", "10.0.0.3");
  EXPECT_EQ(Loaded().search_list(), std::vector<std::string>{"10.0.0.1"});
}

// Four entries dev0 to dev3 plus a DEV6 past the gap at dev4 and dev5; saving a one-entry list
// must leave only dev0.
TEST_F(ViewRecordStoreTest, SavingAShorterSearchListRemovesEveryOldEntryBeyondIt) {
  for (int i = 0; i < 4; ++i) store.Set(kPath, "dev" + std::to_string(i), "10.0.0." + std::to_string(i + 1));
  store.Set(kPath, "DEV6", "10.0.0.7");  // behind a gap, other case
  ViewRecord r = Loaded();
  r.SetSearchList({"127.0.0.5"});
  EXPECT_EQ(r.Save(), ViewRecord::kSavedSearchChanged);
  EXPECT_EQ(store.Get(kPath, "dev0"), "127.0.0.5");
  for (const char* gone : {"dev1", "dev2", "dev3", "dev6"}) EXPECT_EQ(store.Get(kPath, gone), "<absent>") << gone;
}

// An unchanged record writes nothing: Columns stays absent in the store.
TEST_F(ViewRecordStoreTest, SaveWritesOnlyChangedGroupsAndSaysWhatToRedo) {
  ViewRecord r = Loaded();
  EXPECT_EQ(r.Save(), ViewRecord::kSavedNothingToRedo);
  EXPECT_EQ(store.Get(kPath, "Columns"), "<absent>");

  r.SetColumns({kColIpAddress, kColPortNumber});
  EXPECT_EQ(r.Save(), ViewRecord::kSavedColumnsChanged);
  EXPECT_EQ(store.Get(kPath, "Columns"), "IP Address,Port #");

  // This save has both a columns change and a refresh change pending.
  r.SetColumns({kColSystemName});
  r.SetRefresh(30);
  EXPECT_EQ(r.Save(), ViewRecord::kSavedSearchChanged);  // 102 wins over 101

  r.SetSearchLocal(true);  // unchanged: nothing to save
  EXPECT_FALSE(r.IsModified());
}

// The same column with the flag flipped counts as a change; per the table, '>' loads the flag
// false and '<' true.
TEST_F(ViewRecordStoreTest, ChangingOnlyTheSortDirectionIsSaved) {
  store.Set(kPath, "Sort", ">IP Address");
  ViewRecord r = Loaded();
  r.SetSort({kColIpAddress, true});
  EXPECT_TRUE(r.IsModified());
  r.Save();
  EXPECT_EQ(store.Get(kPath, "Sort"), "<IP Address");
}

// NetSearchBuild 0 and ListBuild 1 load as search_local false and search_listed true, the reverse
// of the defaults, so the reload shows both are written; search entries keep '<', '>' and '/' as
// plain text.
TEST_F(ViewRecordStoreTest, LoadSaveLoadKeepsEveryValue) {
  store.Set(kPath, "Columns", "System Name,IP Address,Port #");
  store.Set(kPath, "ColWidths", "150,90,30");
  store.Set(kPath, "Sort", "<Serial #");
  store.Set(kPath, "Filter", "Product Type");
  store.Set(kPath, "FilterValue", "PS*,,X");
  store.profile().WriteProfileInt(kPath, "Refresh", 60);
  store.profile().WriteProfileInt(kPath, "NetSearchBuild", 0);
  store.profile().WriteProfileInt(kPath, "ListBuild", 1);
  store.Set(kPath, "dev0", "127.0.0.*");
  store.Set(kPath, "dev1", "File</tmp/x>");
  ViewRecord first = Loaded();
  first.SaveAll();
  ViewRecord second = Loaded();
  const auto a = Snapshot(first), b = Snapshot(second);
  EXPECT_EQ(a.columns, b.columns);
  EXPECT_EQ(b.widths, (std::vector<int>{150, 90, 30}));
  EXPECT_EQ(a.sort, b.sort);
  EXPECT_EQ(a.filter_values, b.filter_values);
  EXPECT_EQ(b.search_list, (std::vector<std::string>{"127.0.0.*", "File</tmp/x>"}));
  EXPECT_EQ(second.refresh_seconds(), 60u);
  EXPECT_FALSE(second.search_local());
  EXPECT_TRUE(second.search_listed());
  EXPECT_EQ(second.filter_column(), kColProductType);
}

}  // namespace
