/*
 * Checks how device records become list rows. DeviceTable stores records and refuses a second copy
 * of a hardware address. BuildRows filters the table through a view record into RowIds, one per
 * device or one per port, and ShownColumns with RowCells turn a row into cell texts. SortRows and
 * CompareRows order the rows. The fixture keeps a view store holding an "Office" node and builds a
 * fresh node and view record on each View call.
 */
#include "devices/device_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "views/view_node.h"
#include "views/view_store_fixture.h"

using namespace devices;
using namespace views;

namespace {

// Builds a record that has replied. With no hw given, the hardware address is "0040" plus nine
// digits from a hash of name and ip. configured is false for addresses IsUnconfiguredAddress
// accepts, such as 0.0.0.0. Ports are named LPT1, LPT2 and so on.
std::unique_ptr<DeviceRecord> Device(const std::string& name, const std::string& ip, int ports = 1,
                                     const std::string& hw = "") {
  auto r = std::make_unique<DeviceRecord>();
  r->system_name = name;
  r->ip_address = ip;
  r->hw_address = hw.empty() ? "0040" + std::to_string(100000000 + std::hash<std::string>{}(name + ip) % 100000000)
                             : hw;
  r->has_reply = true;
  r->configured = !IsUnconfiguredAddress(ip);
  r->port_count = ports;
  r->status_flags = 0;
  for (int p = 0; p < ports; ++p) r->ports[p].name = "LPT" + std::to_string(p + 1);
  return r;
}

class RowsTest : public ::testing::Test {
 protected:
  RowsTest() { store.AddNode("Views\\Office", 6); }
  // Each call replaces node and view, so only the reference from the latest call stays usable. The
  // node is added to the store under its registry path before the record loads it.
  ViewRecord& View(const std::string& name = "Office") {
    node = std::make_unique<ViewNode>(name, &root, 6, 16);
    store.AddNode(node->RegistryPath(), 6);
    view = std::make_unique<ViewRecord>(store.profile());
    view->Load(*node);
    return *view;
  }
  std::vector<std::string> Names(const std::vector<RowId>& rows) {
    std::vector<std::string> names;
    // Rows name devices by table index, so per-port rows of one device repeat its name once per
    // port.
    for (RowId r : rows) names.push_back(table.At(r.device)->system_name);
    return names;
  }
  ViewStore store;
  ViewNode root{"Views", nullptr, 1, 0};
  std::unique_ptr<ViewNode> node;
  std::unique_ptr<ViewRecord> view;
  DeviceTable table;
};

TEST_F(RowsTest, TableDropsASecondRecordWithTheSameHardwareAddress) {
  // Add returns the new index, 0 here. It returns -1 for the repeated hardware address and does
  // not store that record.
  EXPECT_EQ(table.Add(Device("a", "10.0.0.1", 1, "00408C000001")), 0);
  EXPECT_EQ(table.Add(Device("b", "10.0.0.2", 1, "00408C000001")), -1);
  EXPECT_EQ(table.Count(), 1u);
  // An index past the end gives null.
  EXPECT_EQ(table.At(5), nullptr);
}

TEST_F(RowsTest, FilterOnAddressWithTwoPatternsAndTheUnconfiguredView) {
  table.Add(Device("a", "10.0.0.5"));
  table.Add(Device("b", "192.168.4.1"));
  table.Add(Device("c", "172.16.0.1"));
  table.Add(Device("d", "0.0.0.0"));
  ViewRecord& v = View();
  v.SetFilterColumn(kColIpAddress);
  v.SetFilterValues({"10.0.0.*", "192.168.*"});
  EXPECT_EQ(Names(BuildRows(table, v, false)), (std::vector<std::string>{"a", "b"}));

  ViewRecord& unconfigured = View(kUnconfiguredViewName);
  EXPECT_EQ(Names(BuildRows(table, unconfigured, false)), std::vector<std::string>{"d"});
}

TEST_F(RowsTest, PerPortModeGivesARowPerPortAndDeviceModeNone) {
  table.Add(Device("two", "10.0.0.1", 2));
  table.Add(Device("none", "10.0.0.2", 0));
  ViewRecord& v = View();
  v.SetColumns({kColSystemName, kColPortNumber, kColPortName});
  // In per-port mode the two-port device gives two rows and the portless device gives none.
  const auto per_port = BuildRows(table, v, true);
  ASSERT_EQ(per_port.size(), 2u);
  const auto shown = ShownColumns(v, true);
  // Row index 1 is the second port, so its port number cell reads "2" and its name cell "LPT2".
  EXPECT_EQ(RowCells(table, per_port[1], shown, true), (std::vector<std::string>{"two", "2", "LPT2"}));
  const auto device_rows = BuildRows(table, v, false);
  ASSERT_EQ(device_rows.size(), 1u);
  // In device mode the same view yields one row, and only the name column is shown.
  EXPECT_EQ(RowCells(table, device_rows[0], ShownColumns(v, false), false), std::vector<std::string>{"two"});
}

TEST_F(RowsTest, SortsAddressesNumericallyAndTiesByRowInEitherDirection) {
  table.Add(Device("x", "10.0.0.10"));
  table.Add(Device("x", "10.0.0.9"));
  table.Add(Device("y", "10.0.0.1"));
  std::vector<RowId> rows{{0, 0}, {1, 0}, {2, 0}};
  SortRows(rows, table, {kColIpAddress, false});
  EXPECT_EQ(rows, (std::vector<RowId>{{2, 0}, {1, 0}, {0, 0}}));
  // Descending by name puts y first. The two x rows tie and keep ascending row order, 0 before 1,
  // even in the reversed direction.
  SortRows(rows, table, {kColSystemName, true});
  EXPECT_EQ(rows, (std::vector<RowId>{{2, 0}, {0, 0}, {1, 0}}));  // equal names stay in row order
}

TEST_F(RowsTest, CompareRowsIsAStrictWeakOrderingWithMissingValues) {
  std::mt19937 random(7);
  // Empty texts and an address that does not parse give missing values, which must still order
  // consistently.
  const char* names[] = {"", "a", "b", ""};
  const char* ips[] = {"", "10.0.0.2", "10.0.0.10", "not an address"};
  for (int i = 0; i < 40; ++i) {
    // Hardware addresses HW0 to HW39 are distinct, so no record is dropped and indices run 0 to
    // 39.
    auto r = Device(names[random() % 4], ips[random() % 4], 1, "HW" + std::to_string(i));
    table.Add(std::move(r));
  }
  for (ColumnId column : {kColSystemName, kColIpAddress, kColProductType, kColPortName}) {
    for (bool descending : {false, true}) {
      const SortOrder sort{column, descending};
      for (uint32_t a = 0; a < 40; ++a) {
        // A row never compares less than itself.
        EXPECT_FALSE(CompareRows(table, sort, {a, 0}, {a, 0}) < 0);
        for (uint32_t b = 0; b < 40; ++b) {
          const int ab = CompareRows(table, sort, {a, 0}, {b, 0});
          // Swapping the two rows must flip the sign of the result.
          ASSERT_EQ(ab < 0, CompareRows(table, sort, {b, 0}, {a, 0}) > 0) << int(column) << " " << a << " " << b;
          for (uint32_t c = 0; c < 40; c += 7) {
            // Transitivity is sampled on every seventh row to keep the triple loop short.
            if (ab < 0 && CompareRows(table, sort, {b, 0}, {c, 0}) < 0) {
              ASSERT_LT(CompareRows(table, sort, {a, 0}, {c, 0}), 0);
            }
          }
        }
      }
    }
  }
}

TEST_F(RowsTest, SortingLeavesEveryRecordsCurrentPortAlone) {
  table.Add(Device("a", "10.0.0.1", 3));
  table.Add(Device("b", "10.0.0.2", 3));
  // Only record 0 has a selected port; sorting by port name must leave it at 2 and leave record 1
  // with none.
  table.At(0)->SelectPort(2);
  std::vector<RowId> rows{{0, 0}, {1, 1}, {0, 1}, {1, 0}};
  SortRows(rows, table, {kColPortName, false});
  EXPECT_EQ(table.At(0)->current_port(), 2);
  EXPECT_EQ(table.At(1)->current_port(), std::nullopt);
}

TEST(RowIdTest, DeviceIndicesBeyond16BitsStayDistinct) {
  const RowId row{70000, 5};
  // 70000 needs more than 16 bits; packing must keep it apart from the port, as 65536 with port 0
  // versus 0 with port 1 shows.
  EXPECT_EQ(RowId::Unpack(row.Pack()), row);
  EXPECT_NE((RowId{65536, 0}.Pack()), (RowId{0, 1}.Pack()));
}

TEST(DeviceRecordTest, StatusLevelsReportAndVirtualPort) {
  DeviceRecord r;
  EXPECT_EQ(r.Level(), StatusLevel::Error);  // a new record: "No Response"
  EXPECT_EQ(r.Value(kColStatus), "");        // and no status text
  r.has_reply = true;
  r.layout = 1;
  r.status_flags = kFlagTonerLow;
  // With a reply and layout 1, the toner-low flag reads as "Warning".
  EXPECT_EQ(r.Value(kColStatus), "Warning");
  r.status_flags = kFlagUpdateMode | kFlagNoResponse;
  // With both update mode and no-response set, the status reads as update mode.
  EXPECT_EQ(r.Value(kColStatus), "F/W Update");
  r.port_count = 2;
  r.ports[0].status = "On-line";
  r.ports[1].status = "Off-line: Paper Jam";
  r.general_status = "None";
  // 255 lists every port with its number. An index of 1 reports only that port, unnumbered.
  EXPECT_EQ(r.StatusReport(255), "Printer 1: On-line\nPrinter 2: Off-line: Paper Jam\nGeneral Status: None");
  EXPECT_EQ(r.StatusReport(1), "Printer: Off-line: Paper Jam\nGeneral Status: None");
  r.layout = 4;
  // Layout 4 gives no report, only "Unknown Format".
  EXPECT_EQ(r.StatusReport(255), "Unknown Format");
  r.SetVirtualPort(1, "COM12345678901234567");
  r.SetVirtualPort(6, "COM9");
  // A 20-character name is cut to its first 15.
  EXPECT_EQ(r.ports[1].virtual_port, "COM123456789012");
  EXPECT_EQ(PortStatusText(1, 9), "On-line: Printer Error");
  EXPECT_EQ(PortStatusText(2, 1), "Off-line");
}

}  // namespace
