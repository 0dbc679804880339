// The device list over the core's rows: sorting by a header click and the
// column layout are saved in the view at once and read back the same.
#include "ui/device_list_view.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

#include "platform/profile.h"
#include "platform/registry.h"
#include "support/temp_dir.h"
#include "ui/address_list.h"
#include "ui/device_list_model.h"
#include "ui/view_tree.h"
#include "views/view_manager.h"

namespace {

// In the C++ literal the double backslash is one backslash, which separates key levels, so this is
// the Lab key under Views.
constexpr char kView[] = "Views\\Lab";

std::unique_ptr<devices::DeviceRecord> Device(const std::string& name, const std::string& ip, int ports) {
  auto record = std::make_unique<devices::DeviceRecord>();
  record->system_name = name;
  record->ip_address = ip;
  record->hw_address = "02C0DE" + ip.substr(ip.rfind('.') + 1) + "00000";
  record->port_count = ports;
  for (int p = 0; p < ports; ++p) record->ports[static_cast<size_t>(p)].name = name + "-P" + std::to_string(p + 1);
  record->has_reply = true;
  return record;
}

class DeviceListTest : public ::testing::Test {
 protected:
  // The Lab section is written before LoadTree, so the tree finds it and OpenView can open it.
  // Devices are added in the order Beta, Alpha, Gamma, which differs from the order the rows show.
  void SetUp() override {
    profile_.WriteProfileInt(kView, "Type", 6);
    profile_.WriteProfileInt(kView, "Icons", 16);
    profile_.WriteProfileString(kView, "Columns", "System Name,IP Address,Port #");
    profile_.WriteProfileString(kView, "ColWidths", "140,100,40");
    profile_.WriteProfileInt(kView, "NetSearchBuild", 0);
    manager_.LoadTree();
    ASSERT_EQ(manager_.OpenView(manager_.FindNode("Lab"), false, false).error, views::kViewOk);
    table_.Add(Device("Beta", "10.0.0.10", 2));
    table_.Add(Device("Alpha", "10.0.0.9", 1));
    table_.Add(Device("Gamma", "10.0.0.1", 3));
    list_.SetViewRecord(&manager_.record());
    model_.SetSource(&table_, &manager_.record());
    list_.resize(600, 300);
    list_.show();
  }
  // Reads the display text of one column over all rows, in the model's current order.
  std::vector<std::string> Column(int column) const {
    std::vector<std::string> texts;
    for (int row = 0; row < model_.rowCount(); ++row)
      texts.push_back(model_.data(model_.index(row, column), Qt::DisplayRole).toString().toStdString());
    return texts;
  }
  std::string Stored(const char* name) { return profile_.GetProfileString(kView, name); }

  // Members are built in declaration order and destroyed in reverse. The directory outlives the
  // registry file, the profile outlives the manager, and the model is built before its tester and
  // its view.
  TempDir dir_;
  platform::Registry registry_{dir_.File("settings.reg")};
  platform::Profile profile_{registry_, "Software\\Kestrune\\Corvane"};
  views::ViewManager manager_{profile_, nullptr, nullptr};
  devices::DeviceTable table_;
  DeviceListModel model_;
  // The tester checks the model's consistency after each change, and Fatal stops the test on the
  // first failure.
  QAbstractItemModelTester tester_{&model_, QAbstractItemModelTester::FailureReportingMode::Fatal};
  DeviceListView list_{&model_};
};

TEST_F(DeviceListTest, PerPortRowsSortByHeaderClicksSavedAtOnce) {
  // Per-port mode gives one row per port: 2 + 1 + 3 = 6 rows.
  ASSERT_EQ(model_.rowCount(), 6);
  // The rows come out by system name, not in the order the devices were added.
  EXPECT_EQ(Column(0), (std::vector<std::string>{"Alpha", "Beta", "Beta", "Gamma", "Gamma", "Gamma"}));
  list_.SortBySection(1);  // IP Address, ascending: numeric order
  // The saved Sort value is ">" for ascending or "<" for descending, followed by the column title.
  EXPECT_EQ(Stored("Sort"), ">IP Address");
  EXPECT_EQ(Column(1).front(), "10.0.0.1");
  EXPECT_EQ(Column(1).back(), "10.0.0.10");
  list_.SortBySection(1);  // the same header again flips
  EXPECT_EQ(Stored("Sort"), "<IP Address");
  EXPECT_EQ(Column(1).front(), "10.0.0.10");
  list_.SortBySection(2);  // another header keeps the direction
  EXPECT_EQ(Stored("Sort"), "<Port #");
  EXPECT_EQ(list_.header()->sortIndicatorSection(), 2);
  EXPECT_EQ(list_.header()->sortIndicatorOrder(), Qt::DescendingOrder);
  // The row's port is its own, whatever the sort did to the records.
  for (int row = 0; row < model_.rowCount(); ++row)
    EXPECT_EQ(std::to_string(model_.ServerPortOf(row) + 1), Column(2)[static_cast<size_t>(row)]);
  // In device mode there is one row per device, 3 in all, and of the three columns only the two
  // without the port number remain.
  model_.SetPerPort(false);
  EXPECT_EQ(model_.rowCount(), 3);
  EXPECT_EQ(model_.columnCount(), 2) << "port columns leave in device mode";
}

// Details that come after a device was listed redraw only that device's rows.
TEST_F(DeviceListTest, AChangedDeviceRedrawsItsOwnRows) {
  // The spy keeps every dataChanged emission with its top-left and bottom-right indexes.
  QSignalSpy changed(&model_, &QAbstractItemModel::dataChanged);
  table_.At(0)->system_name = "Beta 2";  // two ports: two rows
  model_.DeviceChanged(0);
  // Beta has two ports, so the model must emit one full-width signal per row of that device rather
  // than one for the whole model.
  ASSERT_EQ(changed.count(), 2);
  for (const auto& signal : changed) {
    const QModelIndex first = signal[0].value<QModelIndex>(), last = signal[1].value<QModelIndex>();
    EXPECT_EQ(first.row(), last.row());
    EXPECT_EQ(model_.RecordAt(first.row()), table_.At(0));
    EXPECT_EQ(first.column(), 0);
    EXPECT_EQ(last.column(), model_.columnCount() - 1);
  }
  const std::vector<std::string> names = Column(0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "Beta 2"), 2);
}

TEST_F(DeviceListTest, ColumnOrderAndWidthsAreSavedAndTheFirstWidthDoesNotGrow) {
  // Dragging the Port # section to the front saves the new order and the matching widths at once,
  // with no separate save call.
  list_.header()->moveSection(2, 0);  // Port # first
  EXPECT_EQ(Stored("Columns"), "Port #,System Name,IP Address");
  EXPECT_EQ(model_.columns().front(), views::kColPortNumber) << "rows rebuilt in the new order";
  const std::string widths = Stored("ColWidths");
  EXPECT_EQ(widths, "40,140,100");
  // Reading the layout back and saving it again changes nothing.
  manager_.record().Load(*manager_.current());
  model_.Rebuild();
  list_.SaveColumnLayout();
  list_.SaveColumnLayout();
  EXPECT_EQ(Stored("ColWidths"), widths);
}

TEST_F(DeviceListTest, WidthChangesUnderAutomaticWidthsAreNotSaved) {
  // With automatic widths on, a manual resize must leave the stored widths alone. The 400 ms wait
  // lets queued events run before the check.
  manager_.record().SetAutoWidths(true);
  manager_.record().Save();
  const std::string before = Stored("ColWidths");
  list_.header()->resizeSection(1, 222);
  QTest::qWait(400);
  EXPECT_EQ(Stored("ColWidths"), before);
}

TEST(AddressList, EachAddressOnceComparedExactly) {
  EXPECT_EQ(ui::AddressListText({"10.0.0.10", "10.0.0.1", "10.0.0.10", "0.0.0.0", "192.0.0.192", "", "10.0.0.2"}),
            "10.0.0.10\n10.0.0.1\n10.0.0.2\n");
}

TEST(ViewTreeOrder, FoldersFirstThenNamesWithoutCase) {
  TempDir dir;
  platform::Registry registry(dir.File("s.reg"));
  platform::Profile profile(registry, "Software\\K\\C");
  // Type 2 nodes are folders, as in the view manager tests. The expected order lists them first,
  // then the views, each group sorted without regard to case, so "Alpha" comes before "beta".
  for (auto [name, type] : {std::pair{"beta", 6}, {"Alpha", 6}, {"zoo", 2}, {"Group", 2}}) {
    profile.WriteProfileInt(std::string("Views\\") + name, "Type", static_cast<uint32_t>(type));
    profile.WriteProfileInt(std::string("Views\\") + name, "Icons", 16);
  }
  views::ViewManager manager(profile, nullptr, nullptr);
  manager.LoadTree();
  std::vector<std::string> names;
  for (const views::ViewNode* node : TreeOrder(*manager.root())) names.push_back(node->name());
  EXPECT_EQ(names, (std::vector<std::string>{"Group", "zoo", "Alpha", "beta"}));
}

}  // namespace
