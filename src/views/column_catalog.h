#pragma once
// The fixed catalogue of the 29 device-list columns. A view holds column ids;
// the settings hold column titles. Titles compare case-sensitively and exactly.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace views {

using ColumnId = uint8_t;
inline constexpr ColumnId kNoColumn = 255;  // the end of a column list; no filter
inline constexpr int kColumnCount = 29;

// Column ids by name.
enum Column : ColumnId {
  kColSystemName = 0, kColNwName, kColIpAddress, kColHwAddress, kColSerialNumber, kColSerialPort,
  kColSubnetMask, kColDefaultGateway, kColProductType, kColProductNumber, kColDatecode, kColNetworkNumber,
  kColFileServer, kColMode, kColStatus, kColPortName, kColPortStatus, kColPrinterId, kColVirtualPort,
  kColPortNumber, kColSsid, kColWirelessMode, kColCurrentSsid, kColSecurity, kColSignalPercentage,
  kColSignalDescription, kColDataRate, kColLocation, kColFirmwareVersion,
};

// How the view property sheet offers values for a display filter on the column.
enum class FilterKind : uint8_t {
  FreeText = 0,     // text with '*' wildcards
  DistinctValues,   // pick from the values currently in the list
  FixedList,        // pick from ColumnDef::fixed_values
};

struct ColumnDef {
  uint32_t title_id;
  int default_width;
  FilterKind filter_kind;
  std::array<const char*, 3> fixed_values;  // FilterKind::FixedList only
  bool is_address;  // dotted IPv4 values that sort numerically
  uint32_t category;  // bit n for column n; Status also carries bit 11
};

class ColumnCatalog {
 public:
  static const ColumnDef& Def(ColumnId id);  // id < kColumnCount
  static bool IsValid(ColumnId id) { return id < kColumnCount; }
  // The title from the string table; "" for an invalid id.
  static const std::string& Title(ColumnId id);
  // The id whose title equals `title` exactly, or kNoColumn.
  static ColumnId FindByTitle(std::string_view title);
  static int DefaultWidth(ColumnId id);

  // Category tests; false for an invalid id.
  static bool IsPortColumn(ColumnId id);      // Port Name .. Port #
  static bool IsWirelessColumn(ColumnId id);  // SSID .. Data Rate
  static bool IsLocationColumn(ColumnId id);
  static bool IsFirmwareColumn(ColumnId id);
};

}  // namespace views
