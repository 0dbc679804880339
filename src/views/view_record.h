#pragma once
// The settings of the open view, loaded from and saved to its registry key.
//
//   Columns        "System Name,IP Address,Port #"    titles in order ([System Name] when absent)
//   ColWidths      "Auto" / "" (automatic) or widths in column order ("140,100,40")
//   Sort           ">IP Address" ascending, "<Serial #" descending
//   Filter         a column title, absent or "No Filter" for none
//   FilterValue    values joined by "," (empty pieces kept)
//   Refresh        DWORD seconds, 0 = off
//   NetSearchBuild DWORD 1/0: search the local network (default 1)
//   ListBuild      DWORD 1/0: search the listed entries (default 0)
//   dev0, dev1 ... the search list, up to the first empty value
//
// Loading never fails on bad contents: a stored value that does not make sense
// falls back (columns to [System Name], sort to System Name ascending, widths
// to the catalogue's defaults) and the rest still loads. Setters mark the group
// they change; Save writes the changed groups only.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "views/column_catalog.h"

namespace platform {
class Profile;
}

namespace views {

class ViewNode;

struct SortOrder {
  ColumnId column = kColSystemName;
  bool descending = false;
  bool operator==(const SortOrder&) const = default;
};

class ViewRecord {
 public:
  // Save results: the caller re-lays the columns on 101 and searches anew on 102.
  static constexpr int kSavedNothingToRedo = 0;
  static constexpr int kSavedColumnsChanged = 101;
  static constexpr int kSavedSearchChanged = 102;
  static constexpr int kMaxColumnWidth = 4096;

  explicit ViewRecord(platform::Profile& profile) : profile_(profile) {}

  // Fills the record from the node's key; false (and nothing loaded) when the
  // node is not a TCP/IP view.
  bool Load(ViewNode& node);
  // Writes the changed groups; 0, 101 or 102 (102 wins).
  int Save();
  // Marks every group changed and saves: writes the whole record.
  int SaveAll();
  // Writes "Columns" and "ColWidths" at once (after the user reordered or
  // resized columns); `widths` in column order.
  bool WriteColumnsAndWidths(const std::vector<ColumnId>& columns, const std::vector<int>& widths);

  ViewNode* node() const { return node_; }
  // The node's name ("" before the first load).
  std::string name() const;
  // Binds the record to `node` with the defaults of an empty key, loading
  // nothing (to write the settings of a new view of any type).
  void Reset(ViewNode& node);

  // Columns in display order, never more than kColumnCount, never kNoColumn.
  const std::vector<ColumnId>& columns() const { return columns_; }
  void SetColumns(std::vector<ColumnId> columns);
  bool HasColumn(ColumnId id) const;
  bool HasPortColumn() const;
  bool HasWirelessColumn() const;
  bool HasLocationColumn() const;
  bool HasFirmwareColumn() const;
  // True when found devices need their details read over SNMP.
  bool NeedsDetails() const { return HasPortColumn() || HasWirelessColumn() || HasLocationColumn() || HasFirmwareColumn(); }

  bool auto_widths() const { return auto_widths_; }
  void SetAutoWidths(bool value);
  // The view's width of a column (the catalogue's default unless stored).
  int ColumnWidth(ColumnId id) const { return ColumnCatalog::IsValid(id) ? widths_[id] : 0; }

  SortOrder sort() const { return sort_; }
  // Marks the sort changed when the column or the direction differs; with
  // `write_now` writes "Sort" at once.
  void SetSort(SortOrder sort, bool write_now = false);

  ColumnId filter_column() const { return filter_column_; }
  void SetFilterColumn(ColumnId column);
  const std::vector<std::string>& filter_values() const { return filter_values_; }
  void SetFilterValues(std::vector<std::string> values);

  uint32_t refresh_seconds() const { return refresh_; }
  void SetRefresh(uint32_t seconds);

  bool search_local() const { return search_local_; }
  bool search_listed() const { return search_listed_; }
  void SetSearchLocal(bool value);
  void SetSearchListed(bool value);
  const std::vector<std::string>& search_list() const { return search_list_; }
  void SetSearchList(std::vector<std::string> entries);

  // IsModified: anything but the widths mode changed since the load or save.
  bool IsModified() const { return (dirty_ & ~kDirtyWidthsMode) != 0; }
  bool SearchModified() const { return (dirty_ & (kDirtySearchSettings | kDirtySearchList)) != 0; }

 private:
  enum Dirty : uint32_t {
    kDirtyColumns = 1, kDirtySearchSettings = 2, kDirtySearchList = 4, kDirtyWidthsMode = 8,
    kDirtyRefresh = 16, kDirtySort = 32, kDirtyFilter = 64,
  };
  void LoadColumnsAndWidths(const std::string& path);
  void LoadSort(const std::string& path);
  void LoadFilter(const std::string& path);
  void LoadSearchList(const std::string& path);
  void DeleteSearchEntriesFrom(const std::string& path, size_t first);
  std::string ColumnsText() const;
  std::string SortText() const;
  std::string WidthsText() const;

  platform::Profile& profile_;
  ViewNode* node_ = nullptr;
  std::vector<ColumnId> columns_{kColSystemName};
  bool auto_widths_ = true;
  std::array<int, kColumnCount> widths_{};
  SortOrder sort_;
  ColumnId filter_column_ = kNoColumn;
  std::vector<std::string> filter_values_;
  uint32_t refresh_ = 0;
  bool search_local_ = true;
  bool search_listed_ = false;
  std::vector<std::string> search_list_;
  uint32_t dirty_ = 0;
};

// Value names and fixed texts of a view's key.
inline constexpr char kValueColumns[] = "Columns";
inline constexpr char kValueColWidths[] = "ColWidths";
inline constexpr char kValueSort[] = "Sort";
inline constexpr char kValueFilter[] = "Filter";
inline constexpr char kValueFilterValue[] = "FilterValue";
inline constexpr char kValueRefresh[] = "Refresh";
inline constexpr char kValueNetSearchBuild[] = "NetSearchBuild";
inline constexpr char kValueListBuild[] = "ListBuild";
inline constexpr char kAutoWidths[] = "Auto";
inline constexpr char kNoFilter[] = "No Filter";
inline constexpr char kSortAscending = '>';
inline constexpr char kSortDescending = '<';
// "dev0", "dev1" ...
std::string SearchEntryValueName(size_t index);

// Splits at every "," keeping empty pieces between commas; a trailing empty
// piece (after the last comma) is dropped, as is the whole of an empty text.
std::vector<std::string> SplitCommaList(const std::string& text);
std::string JoinCommaList(const std::vector<std::string>& pieces);

}  // namespace views
