/*
 * Holds a fixed table of the column definitions, indexed by ColumnId, plus their titles loaded
 * from the string table on first use. All lookups check the id against kColumnCount first, except
 * Def, which relies on std::array::at. The category tests mask each column's category bits against
 * a group mask, so a column belongs to a group when any of its bits is in that mask.
 */
#include "views/column_catalog.h"

#include "res/string_table.h"

namespace views {
namespace {

constexpr uint32_t Bit(int n) { return uint32_t{1} << n; }
// Bits 15–19 are the columns Port Name through Port Number.
constexpr uint32_t kPortBits = Bit(15) | Bit(16) | Bit(17) | Bit(18) | Bit(19);
// Bits 20–26 are the columns SSID through Data Rate.
constexpr uint32_t kWirelessBits = Bit(20) | Bit(21) | Bit(22) | Bit(23) | Bit(24) | Bit(25) | Bit(26);

using FK = FilterKind;
// Placeholder value list for every column whose filter is not a FixedList.
constexpr std::array<const char*, 3> kNone{nullptr, nullptr, nullptr};

// Rows must stay in Column enum order, because each row is looked up by its id as an index.
const std::array<ColumnDef, kColumnCount> kDefs{{
    {res::kIdsSystemName, 140, FK::FreeText, kNone, false, Bit(0)},
    {res::kIdsNwName, 150, FK::FreeText, kNone, false, Bit(1)},
    {res::kIdsIpAddress, 100, FK::FreeText, kNone, true, Bit(2)},
    {res::kIdsHWAddress, 100, FK::FreeText, kNone, false, Bit(3)},
    {res::kIdsSerialNumber, 70, FK::FreeText, kNone, false, Bit(4)},
    {res::kIdsSerialPort, 60, FK::FreeText, kNone, false, Bit(5)},
    {res::kIdsSubnetMask, 100, FK::FreeText, kNone, true, Bit(6)},
    {res::kIdsDefaultGateway, 100, FK::FreeText, kNone, true, Bit(7)},
    {res::kIdsProductType, 120, FK::DistinctValues, kNone, false, Bit(8)},
    {res::kIdsProductNumber, 60, FK::DistinctValues, kNone, false, Bit(9)},
    {res::kIdsDatecode, 60, FK::FreeText, kNone, false, Bit(10)},
    {res::kIdsNetworkNumber, 140, FK::FreeText, kNone, false, Bit(11)},
    {res::kIdsFileServerOrTree, 140, FK::DistinctValues, kNone, false, Bit(12)},
    {res::kIdsMode, 140, FK::FixedList, {"RPrinter", "PServer", "Unknown"}, false, Bit(13)},
    {res::kIdsStatus, 80, FK::FixedList, {"Good", "Warning", "Error"}, false, Bit(14) | Bit(11)},
    {res::kIdsPortName, 110, FK::FreeText, kNone, false, Bit(15)},
    {res::kIdsPortStatus, 180, FK::DistinctValues, kNone, false, Bit(16)},
    {res::kIdsPrinterId, 150, FK::DistinctValues, kNone, false, Bit(17)},
    {res::kIdsVirtualPort, 140, FK::DistinctValues, kNone, false, Bit(18)},
    {res::kIdsPortNumber, 40, FK::FreeText, kNone, false, Bit(19)},
    {res::kIdsSsid, 140, FK::DistinctValues, kNone, false, Bit(20)},
    {res::kIdsWirelessMode, 140, FK::DistinctValues, kNone, false, Bit(21)},
    {res::kIdsCurrentSsid, 140, FK::DistinctValues, kNone, false, Bit(22)},
    {res::kIdsSecurity, 140, FK::DistinctValues, kNone, false, Bit(23)},
    {res::kIdsSignalPercentage, 40, FK::DistinctValues, kNone, false, Bit(24)},
    {res::kIdsSignalDescription, 140, FK::DistinctValues, kNone, false, Bit(25)},
    {res::kIdsDataRate, 40, FK::DistinctValues, kNone, false, Bit(26)},
    {res::kIdsLocation, 40, FK::DistinctValues, kNone, false, Bit(27)},
    {res::kIdsFirmwareVersion, 40, FK::FreeText, kNone, false, Bit(28)},
}};

const std::array<std::string, kColumnCount>& Titles() {
  // Loaded once, on the first call of Title or FindByTitle. The function-local static is
  // initialized only once, even if several threads call at the same time.
  static const auto titles = [] {
    std::array<std::string, kColumnCount> t;
    for (int i = 0; i < kColumnCount; ++i) t[i] = res::LoadText(kDefs[i].title_id);
    return t;
  }();
  return titles;
}

// The id is checked first, so kDefs is never indexed at kNoColumn (255) or above. Example:
// kColPortStatus (16) has category Bit(16), which lies inside kPortBits, so the port test returns
// true.
bool HasCategory(ColumnId id, uint32_t bits) { return ColumnCatalog::IsValid(id) && (kDefs[id].category & bits); }

}  // namespace

// at() throws std::out_of_range for an id of kColumnCount or higher.
const ColumnDef& ColumnCatalog::Def(ColumnId id) { return kDefs.at(id); }

const std::string& ColumnCatalog::Title(ColumnId id) {
  static const std::string empty;
  // Returns a reference to a static empty string, so the result stays valid for callers that keep
  // the reference.
  return IsValid(id) ? Titles()[id] : empty;
}

ColumnId ColumnCatalog::FindByTitle(std::string_view title) {
  // The comparison is exact and case-sensitive, so a title differing only in case is not found.
  for (int i = 0; i < kColumnCount; ++i)
    if (Titles()[i] == title) return static_cast<ColumnId>(i);
  return kNoColumn;
}

int ColumnCatalog::DefaultWidth(ColumnId id) { return IsValid(id) ? kDefs[id].default_width : 0; }

bool ColumnCatalog::IsPortColumn(ColumnId id) { return HasCategory(id, kPortBits); }
bool ColumnCatalog::IsWirelessColumn(ColumnId id) { return HasCategory(id, kWirelessBits); }
bool ColumnCatalog::IsLocationColumn(ColumnId id) { return HasCategory(id, Bit(kColLocation)); }
bool ColumnCatalog::IsFirmwareColumn(ColumnId id) { return HasCategory(id, Bit(kColFirmwareVersion)); }

}  // namespace views
