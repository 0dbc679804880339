/*
 * Holds the open TCP/IP view's settings and moves them between the record and the node's key
 * through the profile. Load runs one parser per group, each falling back on bad contents, then
 * clears the dirty bits. Most setters set a group's bit only when the value really changes. Save
 * writes just the marked groups and reports whether columns or the search must be redone.
 * WriteColumnsAndWidths and SetSort with write_now write at once and clear only their own bit. The
 * comma list helpers give Columns, ColWidths and FilterValue one shared format.
 */
#include "views/view_record.h"

#include <algorithm>
#include <charconv>

#include "platform/profile.h"
#include "views/view_node.h"

namespace views {
namespace {

constexpr char kSearchEntryPrefix[] = "dev";

// A stored width: nullopt when the piece is not a number in range; 0 when it
// asks for no width (the saved form "0" of a view without automatic widths).
std::optional<int> ParseWidth(const std::string& piece) {
  int value = 0;
  const char* end = piece.data() + piece.size();
  auto [ptr, ec] = std::from_chars(piece.data(), end, value);
  // The check on `ptr` rejects trailing text such as "140px", and from_chars takes no leading
  // space or '+'. "-5" parses but fails the range check, and "4097" is above kMaxColumnWidth.
  if (ec != std::errc() || ptr != end || value < 0 || value > ViewRecord::kMaxColumnWidth) return std::nullopt;
  // "0" and "1" both give 0, so a stored 1 also leaves the column at its default; "140" gives 140.
  return value > 1 ? value : 0;
}

// The index of a "devN" value name, or nullopt for any other name.
std::optional<size_t> SearchEntryIndex(const std::string& name) {
  const size_t prefix = sizeof(kSearchEntryPrefix) - 1;
  // "dev" with no digits after it has no index.
  if (name.size() <= prefix) return std::nullopt;
  // The prefix is compared without case, so "DEV3" and "Dev3" are entry 3 as well.
  for (size_t i = 0; i < prefix; ++i)
    if (std::tolower(static_cast<unsigned char>(name[i])) != kSearchEntryPrefix[i]) return std::nullopt;
  size_t index = 0;
  const char* end = name.data() + name.size();
  // from_chars into size_t takes no sign, so "dev-1" is not an entry; "dev007" gives index 7.
  auto [ptr, ec] = std::from_chars(name.data() + prefix, end, index);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return index;
}

}  // namespace

std::string SearchEntryValueName(size_t index) { return kSearchEntryPrefix + std::to_string(index); }

std::vector<std::string> SplitCommaList(const std::string& text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  // Trace of "a,,b,": the loop pushes "a", "" and "b", then start equals the size and nothing more
  // is added. "," gives a single empty piece, and "" gives none.
  for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
    pieces.push_back(text.substr(start, comma - start));
  if (start < text.size()) pieces.push_back(text.substr(start));
  return pieces;
}

std::string JoinCommaList(const std::vector<std::string>& pieces) {
  std::string text;
  // A trailing empty piece does not come back: {"a",""} joins to "a,", which splits to {"a"}.
  for (size_t i = 0; i < pieces.size(); ++i) text += (i ? "," : "") + pieces[i];
  return text;
}

bool ViewRecord::Load(ViewNode& node) {
  // The type is checked before node_ is set, so a refused load keeps the earlier binding and
  // settings.
  if (node.type() != static_cast<uint32_t>(ViewKind::TcpIp)) return false;
  node_ = &node;
  const std::string path = node.RegistryPath();
  LoadFilter(path);
  LoadSort(path);
  LoadColumnsAndWidths(path);
  // Absent values take these defaults: refresh off, local search on, list search off.
  refresh_ = profile_.GetProfileInt(path, kValueRefresh, 0);
  search_local_ = profile_.GetProfileInt(path, kValueNetSearchBuild, 1) != 0;
  search_listed_ = profile_.GetProfileInt(path, kValueListBuild, 0) != 0;
  LoadSearchList(path);
  // Clearing the bits makes IsModified false right after a load.
  dirty_ = 0;
  return true;
}

void ViewRecord::LoadFilter(const std::string& path) {
  const std::string title = profile_.GetProfileString(path, kValueFilter, kNoFilter);
  filter_column_ = ColumnCatalog::FindByTitle(title);
  filter_values_ = SplitCommaList(profile_.GetProfileString(path, kValueFilterValue));
}

void ViewRecord::LoadSort(const std::string& path) {
  // An absent value yields ascending on System Name, the same as SortOrder{}.
  const std::string text = profile_.GetProfileString(
      path, kValueSort, std::string(1, kSortAscending) + ColumnCatalog::Title(kColSystemName));
  sort_ = SortOrder{};
  // Without its direction character, or with a title the catalogue does not
  // know, the value names no column: sort on the first column ascending.
  if (text.empty() || (text[0] != kSortAscending && text[0] != kSortDescending)) return;
  // "<Serial #" loses its direction character and is looked up as "Serial #", descending.
  const ColumnId column = ColumnCatalog::FindByTitle(std::string_view(text).substr(1));
  if (column == kNoColumn) return;
  sort_ = {column, text[0] == kSortDescending};
}

void ViewRecord::LoadColumnsAndWidths(const std::string& path) {
  const std::string stored = profile_.GetProfileString(path, kValueColumns);
  const std::string widths = profile_.GetProfileString(path, kValueColWidths);
  columns_.clear();
  // A title the catalogue does not know ends the list; a list longer than the
  // catalogue is cut at its size.
  for (const auto& title : SplitCommaList(stored)) {
    const ColumnId id = ColumnCatalog::FindByTitle(title);
    // The size test comes before the push, so at most kColumnCount columns are taken.
    if (id == kNoColumn || columns_.size() == kColumnCount) break;
    columns_.push_back(id);
  }
  if (columns_.empty()) columns_ = {kColSystemName};

  // Every column first gets its default, so any column without a stored width keeps it.
  for (int i = 0; i < kColumnCount; ++i) widths_[i] = ColumnCatalog::DefaultWidth(static_cast<ColumnId>(i));
  // The text must be exactly "Auto"; any other spelling is parsed as numbers.
  auto_widths_ = widths.empty() || widths == kAutoWidths;
  if (auto_widths_) return;
  const auto pieces = SplitCommaList(widths);
  // Parsing goes into a copy and widths_ changes only after every piece has passed. With columns
  // [System Name, IP Address] and "140", System Name gets 140 and IP Address keeps its default.
  // Extra pieces are ignored.
  std::array<int, kColumnCount> loaded = widths_;
  for (size_t i = 0; i < pieces.size() && i < columns_.size(); ++i) {
    const auto width = ParseWidth(pieces[i]);
    if (!width) return;  // one bad piece: every column keeps its default
    if (*width) loaded[columns_[i]] = *width;
  }
  widths_ = loaded;
}

void ViewRecord::LoadSearchList(const std::string& path) {
  search_list_.clear();
  // The first read that comes back empty ends the list, so with dev0 and dev2 but no dev1 only
  // dev0 is loaded.
  for (size_t i = 0;; ++i) {
    std::string entry = profile_.GetProfileString(path, SearchEntryValueName(i));
    if (entry.empty()) break;
    search_list_.push_back(std::move(entry));
  }
}

std::string ViewRecord::ColumnsText() const {
  std::vector<std::string> titles;
  for (ColumnId id : columns_) titles.push_back(ColumnCatalog::Title(id));
  return JoinCommaList(titles);
}

std::string ViewRecord::SortText() const {
  // Descending on IP Address gives "<IP Address".
  return (sort_.descending ? kSortDescending : kSortAscending) + ColumnCatalog::Title(sort_.column);
}

std::string ViewRecord::WidthsText() const {
  // In automatic mode the stored widths are not written, so they are lost on the next load.
  if (auto_widths_) return kAutoWidths;
  std::vector<std::string> pieces;
  for (ColumnId id : columns_) pieces.push_back(std::to_string(widths_[id]));
  return JoinCommaList(pieces);
}

void ViewRecord::DeleteSearchEntriesFrom(const std::string& path, size_t first) {
  // Every stale entry goes, also those behind a gap that a load would not reach.
  for (const auto& value : profile_.EnumValues(path)) {
    const auto index = SearchEntryIndex(value.name);
    if (index && *index >= first) profile_.DeleteProfileValue(path, value.name);
  }
}

std::string ViewRecord::name() const { return node_ ? node_->name() : std::string(); }

void ViewRecord::Reset(ViewNode& node) {
  node_ = &node;
  columns_ = {kColSystemName};
  auto_widths_ = true;
  for (int i = 0; i < kColumnCount; ++i) widths_[i] = ColumnCatalog::DefaultWidth(static_cast<ColumnId>(i));
  sort_ = SortOrder{};
  filter_column_ = kNoColumn;
  filter_values_.clear();
  refresh_ = 0;
  search_local_ = true;
  search_listed_ = false;
  search_list_.clear();
  dirty_ = 0;
}

int ViewRecord::Save() {
  if (!node_) return kSavedNothingToRedo;
  const std::string path = node_->RegistryPath();
  // 102 is assigned after 101, so the search result wins: dirty columns plus a dirty refresh give
  // 102. Widths, sort and filter never change the result.
  int result = kSavedNothingToRedo;
  if (dirty_ & kDirtyColumns) {
    profile_.WriteProfileString(path, kValueColumns, ColumnsText());
    result = kSavedColumnsChanged;
  }
  if (dirty_ & kDirtySearchSettings) {
    profile_.WriteProfileInt(path, kValueNetSearchBuild, search_local_ ? 1 : 0);
    profile_.WriteProfileInt(path, kValueListBuild, search_listed_ ? 1 : 0);
    result = kSavedSearchChanged;
  }
  if (dirty_ & kDirtySearchList) {
    for (size_t i = 0; i < search_list_.size(); ++i)
      profile_.WriteProfileString(path, SearchEntryValueName(i), search_list_[i]);
    // Deleting starts at the new size, so the entries just written are kept.
    DeleteSearchEntriesFrom(path, search_list_.size());
    result = kSavedSearchChanged;
  }
  if (dirty_ & kDirtyWidthsMode) profile_.WriteProfileString(path, kValueColWidths, WidthsText());
  if (dirty_ & kDirtyRefresh) {
    profile_.WriteProfileInt(path, kValueRefresh, refresh_);
    result = kSavedSearchChanged;
  }
  if (dirty_ & kDirtySort) profile_.WriteProfileString(path, kValueSort, SortText());
  if (dirty_ & kDirtyFilter) {
    // Removing both values makes the next load read them as absent, which means no filter.
    if (filter_column_ == kNoColumn) {
      profile_.DeleteProfileValue(path, kValueFilter);
      profile_.DeleteProfileValue(path, kValueFilterValue);
    } else {
      profile_.WriteProfileString(path, kValueFilter, ColumnCatalog::Title(filter_column_));
      profile_.WriteProfileString(path, kValueFilterValue, JoinCommaList(filter_values_));
    }
  }
  // Every bit is cleared, so the next Save writes nothing until a setter marks a group.
  dirty_ = 0;
  return result;
}

int ViewRecord::SaveAll() {
  // Because the search groups are marked, a bound record always returns 102 here.
  dirty_ = kDirtyColumns | kDirtySearchSettings | kDirtySearchList | kDirtyWidthsMode | kDirtyRefresh |
           kDirtySort | kDirtyFilter;
  return Save();
}

bool ViewRecord::WriteColumnsAndWidths(const std::vector<ColumnId>& columns, const std::vector<int>& widths) {
  if (!node_) return false;
  // SetColumns filters and caps the list and may mark the columns dirty. Widths are then paired by
  // position with the columns it kept.
  SetColumns(columns);
  for (size_t i = 0; i < columns_.size() && i < widths.size(); ++i)
    if (widths[i] > 1 && widths[i] <= kMaxColumnWidth) widths_[columns_[i]] = widths[i];
  const std::string path = node_->RegistryPath();
  // "&&" leaves ColWidths unwritten when the Columns write fails. In automatic mode "Auto" is
  // written.
  const bool ok = profile_.WriteProfileString(path, kValueColumns, ColumnsText()) &&
                  profile_.WriteProfileString(path, kValueColWidths, WidthsText());
  // Only the columns bit is cleared; other pending groups wait for Save.
  dirty_ &= ~kDirtyColumns;
  return ok;
}

void ViewRecord::SetColumns(std::vector<ColumnId> columns) {
  // Invalid ids are removed before the cap and the comparison, so a list that filters down to the
  // current one marks nothing.
  std::erase_if(columns, [](ColumnId id) { return !ColumnCatalog::IsValid(id); });
  if (columns.size() > kColumnCount) columns.resize(kColumnCount);
  if (columns == columns_) return;
  columns_ = std::move(columns);
  dirty_ |= kDirtyColumns;
}

bool ViewRecord::HasColumn(ColumnId id) const { return std::ranges::find(columns_, id) != columns_.end(); }
bool ViewRecord::HasPortColumn() const { return std::ranges::any_of(columns_, ColumnCatalog::IsPortColumn); }
bool ViewRecord::HasWirelessColumn() const { return std::ranges::any_of(columns_, ColumnCatalog::IsWirelessColumn); }
bool ViewRecord::HasLocationColumn() const { return std::ranges::any_of(columns_, ColumnCatalog::IsLocationColumn); }
bool ViewRecord::HasFirmwareColumn() const { return std::ranges::any_of(columns_, ColumnCatalog::IsFirmwareColumn); }

void ViewRecord::SetAutoWidths(bool value) {
  if (value == auto_widths_) return;
  auto_widths_ = value;
  dirty_ |= kDirtyWidthsMode;
}

void ViewRecord::SetSort(SortOrder sort, bool write_now) {
  // An invalid column falls back to ascending on System Name.
  if (!ColumnCatalog::IsValid(sort.column)) sort = SortOrder{};
  if (sort != sort_) dirty_ |= kDirtySort;
  sort_ = sort;
  if (write_now && node_) {
    profile_.WriteProfileString(node_->RegistryPath(), kValueSort, SortText());
    // The bit is cleared so a later Save does not write "Sort" again. Without a node the sort is
    // only marked.
    dirty_ &= ~kDirtySort;
  }
}

void ViewRecord::SetFilterColumn(ColumnId column) {
  if (!ColumnCatalog::IsValid(column)) column = kNoColumn;
  if (column == filter_column_) return;
  filter_column_ = column;
  dirty_ |= kDirtyFilter;
}

void ViewRecord::SetFilterValues(std::vector<std::string> values) {
  // Unlike most setters, this one and SetSearchList mark their group even when the new value is
  // equal.
  filter_values_ = std::move(values);
  dirty_ |= kDirtyFilter;
}

void ViewRecord::SetRefresh(uint32_t seconds) {
  if (seconds == refresh_) return;
  refresh_ = seconds;
  dirty_ |= kDirtyRefresh;
}

void ViewRecord::SetSearchLocal(bool value) {
  if (value == search_local_) return;
  search_local_ = value;
  dirty_ |= kDirtySearchSettings;
}

void ViewRecord::SetSearchListed(bool value) {
  if (value == search_listed_) return;
  search_listed_ = value;
  dirty_ |= kDirtySearchSettings;
}

void ViewRecord::SetSearchList(std::vector<std::string> entries) {
  search_list_ = std::move(entries);
  dirty_ |= kDirtySearchList;
}

}  // namespace views
