/*
 * Emulates the Windows private profile functions over a text file. Each call loads the whole file
 * into sections of lines. Every line keeps its raw text, so a rewrite keeps comments, spacing and
 * lines it does not understand, and entry lines also carry a parsed key and value. Reads use the
 * first section and the first entry whose names match without regard to case. Writes edit the line
 * list and store the whole file through ReplaceFileDurably. Section 0 holds the lines before the
 * first header and never matches a name.
 */
#include "platform/ini.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "platform/file_util.h"
#include "platform/registry_text.h"

namespace platform {
namespace {

constexpr mode_t kIniFileMode = 0644;

// One physical line: raw is written back as it is, and key and value are set only when is_entry.
struct IniLine {
  std::string raw;
  bool is_entry = false;
  std::string key;
  std::string value;
};

struct IniSection {
  std::string name;      // "" for the lines before the first section header
  std::string raw_header;
  std::vector<IniLine> lines;
};

std::string_view Trim(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\v\f";
  size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// Strips one pair of matching quotes: 'a b' gives a b, while 'a or a lone quote stays as it is.
std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

std::vector<IniSection> ParseIni(std::string text) {
  std::erase(text, '\0');  // junk NUL bytes would cut the NUL-separated lists
  std::vector<IniSection> sections(1);
  std::string_view rest = text;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view raw = rest.substr(0, end);
    // The last line may lack a newline, and a trailing newline adds no empty final line.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (raw.ends_with('\r')) raw.remove_suffix(1);
    std::string_view line = Trim(raw);
    // A header needs a closing bracket, and text after it is dropped on parsing; "[abc" without
    // one is kept as a plain line.
    if (line.starts_with('[')) {
      size_t close = line.find(']');
      if (close != std::string_view::npos) {
        sections.push_back({std::string(Trim(line.substr(1, close - 1))), std::string(raw), {}});
        continue;
      }
    }
    IniLine entry;
    entry.raw = raw;
    size_t eq = line.find('=');
    // Blank lines, lines starting with ';', lines without '=' and lines starting with '=', such as
    // "=x", are kept only as raw text.
    if (!line.empty() && !line.starts_with(';') && eq != std::string_view::npos && eq > 0) {
      entry.is_entry = true;
      entry.key = Trim(line.substr(0, eq));
      entry.value = Unquote(Trim(line.substr(eq + 1)));
    }
    sections.back().lines.push_back(std::move(entry));
  }
  return sections;
}

std::vector<IniSection> LoadIni(const std::string& path) {
  auto text = ReadWholeFile(path);
  // A missing or unreadable file gives one empty leading section, so lookups find nothing and a
  // write starts a new file.
  return text ? ParseIni(std::move(*text)) : std::vector<IniSection>(1);
}

// Windows merges sections of the same name; the first one answers reads.
IniSection* FindSection(std::vector<IniSection>& sections, const std::string& name) {
  // Starts at 1 to skip the header-less leading lines.
  for (size_t i = 1; i < sections.size(); ++i)
    if (EqualIgnoringCase(sections[i].name, name)) return &sections[i];
  return nullptr;
}

IniLine* FindEntry(IniSection& section, const std::string& key) {
  for (auto& line : section.lines)
    if (line.is_entry && EqualIgnoringCase(line.key, key)) return &line;
  return nullptr;
}

std::string Cut(std::string_view text, size_t buffer_size) {
  // buffer_size counts a terminating NUL, as in Windows, so size 5 returns at most 4 characters,
  // and size 0 returns nothing.
  if (buffer_size == 0) return {};
  return std::string(text.substr(0, buffer_size - 1));
}

// Items joined as NUL-terminated strings with a final NUL. When the whole list
// does not fit, Windows fills buffer_size - 2 characters and ends with two NULs.
std::string JoinList(const std::vector<std::string>& items, size_t buffer_size) {
  std::string list;
  for (const auto& item : items) {
    list += item;
    list += '\0';
  }
  list += '\0';
  // Items a and bc give "a\0bc\0\0", 6 bytes; with buffer 5 the list is cut to "a\0b" and two NULs
  // are added.
  if (list.size() <= buffer_size) return list;
  // Too small even for the two NULs: that many NULs are returned.
  if (buffer_size < 2) return std::string(buffer_size, '\0');
  list.resize(buffer_size - 2);
  return list + std::string(2, '\0');
}

std::string Serialize(const std::vector<IniSection>& sections) {
  std::string text;
  for (size_t i = 0; i < sections.size(); ++i) {
    // The leading section has no header line; every other section gets its original header text
    // back.
    if (i > 0) text += sections[i].raw_header + "\n";
    for (const auto& line : sections[i].lines) text += line.raw + "\n";
  }
  return text;
}

}  // namespace

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& default_value, size_t buffer_size,
                                    const std::string& path) {
  auto sections = LoadIni(path);
  if (IniSection* s = FindSection(sections, section))
    if (IniLine* entry = FindEntry(*s, key)) return Cut(entry->value, buffer_size);
  // Windows drops trailing blanks of the default.
  std::string_view fallback = default_value;
  while (fallback.ends_with(' ')) fallback.remove_suffix(1);
  return Cut(fallback, buffer_size);
}

std::string GetPrivateProfileKeys(const std::string& section, size_t buffer_size, const std::string& path) {
  auto sections = LoadIni(path);
  std::vector<std::string> keys;
  if (IniSection* s = FindSection(sections, section))
    for (const auto& line : s->lines)
      if (line.is_entry) keys.push_back(line.key);
  return JoinList(keys, buffer_size);
}

uint32_t GetPrivateProfileInt(const std::string& section, const std::string& key, int32_t default_value,
                              const std::string& path) {
  constexpr size_t kNumberBuffer = 64;
  std::string text = GetPrivateProfileString(section, key, "", kNumberBuffer, path);
  // An absent or empty value gives the default. strtol makes "12abc" 12 and "abc" 0, and negative
  // numbers wrap through the unsigned cast.
  if (text.empty()) return static_cast<uint32_t>(default_value);
  return static_cast<uint32_t>(std::strtol(text.c_str(), nullptr, 10));
}

std::string GetPrivateProfileSection(const std::string& section, size_t buffer_size, const std::string& path) {
  auto sections = LoadIni(path);
  std::vector<std::string> lines;
  if (IniSection* s = FindSection(sections, section))
    for (const auto& line : s->lines)
      if (line.is_entry) lines.push_back(line.key + "=" + line.value);
  return JoinList(lines, buffer_size);
}

bool WritePrivateProfileString(const std::string& section, const std::optional<std::string>& key,
                               const std::optional<std::string>& value, const std::string& path) {
  auto sections = LoadIni(path);
  IniSection* target = FindSection(sections, section);
  if (!key) {
    // Removing a section that does not exist succeeds without writing the file.
    if (!target) return true;
    // Every section of that name; the lines before the first header are no section.
    sections.erase(std::remove_if(sections.begin() + 1, sections.end(),
                                  [&](const IniSection& s) { return EqualIgnoringCase(s.name, section); }),
                   sections.end());
  } else {
    IniLine* entry = target ? FindEntry(*target, *key) : nullptr;
    if (!value) {
      if (!entry) return true;
      // Only the first matching entry is removed; later duplicates of the key stay.
      std::erase_if(target->lines, [&](const IniLine& l) { return &l == entry; });
    } else if (entry) {
      // Only raw is changed; key and value are not updated here, but the file is serialized from
      // raw and parsed again on every call.
      entry->raw = *key + "=" + *value;
    } else {
      if (!target) {
        // A new section goes at the end of the file.
        sections.push_back({section, "[" + section + "]", {}});
        target = &sections.back();
      }
      // After the section's last entry, so that trailing blank lines stay between sections.
      auto insert_at = target->lines.begin();
      // With no entries in the section, the new line goes first, before any blank or comment
      // lines.
      for (auto it = target->lines.begin(); it != target->lines.end(); ++it)
        if (it->is_entry) insert_at = it + 1;
      target->lines.insert(insert_at, IniLine{*key + "=" + *value, true, *key, *value});
    }
  }
  // The whole file is rewritten, and the result is whether the replacement succeeded.
  return ReplaceFileDurably(path, Serialize(sections), kIniFileMode);
}

std::vector<std::string> SplitProfileList(const std::string& list) {
  std::vector<std::string> items;
  size_t start = 0;
  // Stops at the end or at an empty item, which is the double NUL that ends a profile list:
  // "a\0b\0\0" gives a and b.
  while (start < list.size() && list[start] != '\0') {
    size_t end = list.find('\0', start);
    if (end == std::string::npos) end = list.size();
    items.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return items;
}

}  // namespace platform
