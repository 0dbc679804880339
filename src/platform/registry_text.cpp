/*
 * Converts between REGEDIT4 text and the RegistryNode tree, and supplies the case folding and key
 * path helpers the tree lookups use. ParseRegistryText walks the text line by line: after the
 * header, each "[...]" line goes through ParseKeyLine and FindOrCreate to select the current node,
 * and each value line goes through ParseValueLine into that node. FormatRegistryText walks the
 * tree depth-first in folded name order, writing one "[...]" block per node, and Quote escapes
 * everything Unquote accepts, so formatted text parses back to the same tree. WithinKeyLimits is
 * checked by the parser here and by writers before a change.
 */
#include "platform/registry_text.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace platform {
namespace {

constexpr std::string_view kHeader = "REGEDIT4";
constexpr std::string_view kDwordPrefix = "dword:";
constexpr std::string_view kHexPrefix = "hex:";

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// Quoted names and texts escape "\" and the quote as regedit does, and control
// characters C-style so that every entry stays on one line.
std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (IsControl(c)) {
          char hex[5];
          // Four characters plus the terminator fit in hex[5]; byte 0x01 becomes "\x01", which
          // Unquote's 'x' case turns back into one byte.
          std::snprintf(hex, sizeof hex, "\\x%02x", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted text at the start of `line`, advancing past its closing quote.
std::optional<std::string> Unquote(std::string_view& line) {
  // On any failure `line` is left unadvanced. Given "\"a\\x41\"=1", the result is "aA" and `line`
  // is left at "=1".
  if (line.empty() || line[0] != '"') return std::nullopt;
  std::string out;
  size_t i = 1;
  while (i < line.size()) {
    char c = line[i++];
    if (c == '"') {
      line.remove_prefix(i);
      return out;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash as the last character has nothing to escape, so the text is refused rather than
    // cut short.
    if (i >= line.size()) return std::nullopt;
    char e = line[i++];
    switch (e) {
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'x': {
        if (i + 2 > line.size()) return std::nullopt;
        int hi = HexDigit(line[i]), lo = HexDigit(line[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default: return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<uint32_t> ParseDword(std::string_view text) {
  // At most eight hex digits, so value * 16 cannot overflow: "ffffffff" gives 4294967295, and a
  // ninth digit is refused.
  if (text.empty() || text.size() > 8) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<uint32_t>(d);
  }
  return value;
}

std::optional<std::vector<uint8_t>> ParseHexBytes(std::string_view text) {
  std::vector<uint8_t> bytes;
  while (!text.empty()) {
    // Each byte needs exactly two digits, so "1" and "1,02" are refused, while "01,ff" gives {1,
    // 255}. Empty text gives no bytes, matching what FormatValue writes for an empty binary value.
    if (text.size() < 2) return std::nullopt;
    int hi = HexDigit(text[0]), lo = HexDigit(text[1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
    text.remove_prefix(2);
    if (!text.empty()) {
      if (text[0] != ',') return std::nullopt;
      text.remove_prefix(1);
    }
  }
  return bytes;
}

// One `"name"=data` or `@=data` line.
std::optional<RegValue> ParseValueLine(std::string_view line) {
  RegValue value;
  // "@" names the default value, which keeps the empty name `value` starts with.
  if (line.starts_with('@')) {
    line.remove_prefix(1);
  } else {
    auto name = Unquote(line);
    if (!name) return std::nullopt;
    value.name = *name;
  }
  if (!line.starts_with('=')) return std::nullopt;
  line.remove_prefix(1);
  if (line.starts_with('"')) {
    auto text = Unquote(line);
    // A string must end at its closing quote; dword and hex data need no such check because their
    // parsers consume the whole rest of the line.
    if (!text || !line.empty()) return std::nullopt;
    value.type = RegType::String;
    value.text = *text;
  } else if (line.starts_with(kDwordPrefix)) {
    auto dword = ParseDword(line.substr(kDwordPrefix.size()));
    if (!dword) return std::nullopt;
    value.type = RegType::Dword;
    value.dword = *dword;
  } else if (line.starts_with(kHexPrefix)) {
    auto bytes = ParseHexBytes(line.substr(kHexPrefix.size()));
    if (!bytes) return std::nullopt;
    value.type = RegType::Binary;
    value.bytes = std::move(*bytes);
  } else {
    return std::nullopt;
  }
  return value;
}

// "[HKEY_CURRENT_USER\a\b]" -> "a\b"; nullopt for another hive, a bad
// header or a key beyond the limits.
std::optional<std::string> ParseKeyLine(std::string_view line) {
  if (line.size() < 2 || line.back() != ']') return std::nullopt;
  // The brackets are stripped and the hive prefix is compared case-insensitively.
  // "[hkey_current_user\A\B]" yields "\A\B", whose leading backslash SplitKeyPath drops.
  // "[HKEY_CURRENT_USERX]" fails because "X" does not start with "\".
  std::string_view path = line.substr(1, line.size() - 2);
  if (FoldCase(path.substr(0, kHiveName.size())) != FoldCase(kHiveName)) return std::nullopt;
  path.remove_prefix(std::min(path.size(), kHiveName.size()));
  if (!path.empty() && path[0] != '\\') return std::nullopt;
  if (!WithinKeyLimits(path)) return std::nullopt;
  return std::string(path);
}

std::string FormatValue(const RegValue& value) {
  std::string line = value.name.empty() ? "@" : Quote(value.name);
  line += '=';
  switch (value.type) {
    case RegType::String: line += Quote(value.text); break;
    case RegType::Dword: {
      char hex[9];
      // "%08x" zero-pads to exactly eight digits, which stays within ParseDword's limit.
      std::snprintf(hex, sizeof hex, "%08x", value.dword);
      line += kDwordPrefix;
      line += hex;
      break;
    }
    case RegType::Binary: {
      line += kHexPrefix;
      for (size_t i = 0; i < value.bytes.size(); ++i) {
        char hex[4];
        // The first byte has no comma, so the output looks like "hex:01,ff".
        std::snprintf(hex, sizeof hex, i ? ",%02x" : "%02x", value.bytes[i]);
        line += hex;
      }
      break;
    }
  }
  return line;
}

void FormatKey(const RegistryNode& node, const std::string& path, std::string& out) {
  out += "[" + path + "]\n";
  for (const auto& value : node.values) out += FormatValue(value) + "\n";
  // The blank line closing each block is skipped again when the text is parsed.
  out += "\n";
}

// Recursion as deep as the key tree, which kMaxKeyDepth bounds.
void FormatNode(const RegistryNode& node, const std::string& path, std::string& out) {
  FormatKey(node, path, out);
  // `children` is ordered by folded name, so subkeys come out sorted case-insensitively, while the
  // path uses each child's stored case.
  for (const auto& [folded, child] : node.children) FormatNode(*child, path + "\\" + child->name, out);
}

}  // namespace

bool WithinKeyLimits(std::string_view key) {
  size_t parts = 0;
  size_t length = 0;  // of the part being read
  for (char c : key) {
    if (c == '\\') {
      length = 0;
      continue;
    }
    // A part is counted at its first character, so empty parts between repeated backslashes are
    // not counted, as SplitKeyPath drops them too. "a\\\\b" has two parts.
    if (length++ == 0 && ++parts > kMaxKeyDepth) return false;
    if (length > kMaxKeyNameLength) return false;
  }
  return true;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldChar(a[i]) != FoldChar(b[i])) return false;
  return true;
}

std::string FoldCase(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = FoldChar(c);
  return out;
}

std::vector<std::string> SplitKeyPath(const std::string& key) {
  std::vector<std::string> parts;
  size_t start = 0;
  // Using <= lets the part after the last backslash be taken. "\a\\b\" gives {"a", "b"}, and ""
  // gives no parts.
  while (start <= key.size()) {
    size_t end = key.find('\\', start);
    if (end == std::string::npos) end = key.size();
    if (end > start) parts.push_back(key.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string JoinKeyPath(const std::string& parent, const std::string& child) {
  if (parent.empty()) return child;
  if (child.empty()) return parent;
  return parent + "\\" + child;
}

RegistryNode* RegistryNode::Child(std::string_view child_name) const {
  auto it = children.find(FoldCase(child_name));
  return it == children.end() ? nullptr : it->second.get();
}

RegistryNode& RegistryNode::ChildOrCreate(const std::string& child_name) {
  // operator[] inserts an empty slot first. A name's case is set only when the slot is created, so
  // a later call with other case returns the same node unrenamed.
  auto& slot = children[FoldCase(child_name)];
  if (!slot) {
    slot = std::make_unique<RegistryNode>();
    slot->name = child_name;
  }
  return *slot;
}

RegValue* RegistryNode::Value(std::string_view value_name) {
  // This is a linear search that returns the first case-insensitive match.
  for (auto& value : values)
    if (EqualIgnoringCase(value.name, value_name)) return &value;
  return nullptr;
}

RegistryNode* RegistryNode::Find(const std::string& key) {
  // An empty key has no parts, so Find returns the node itself; Registry relies on this for the
  // hive's own values.
  RegistryNode* node = this;
  for (const auto& part : SplitKeyPath(key)) {
    node = node->Child(part);
    if (!node) return nullptr;
  }
  return node;
}

RegistryNode& RegistryNode::FindOrCreate(const std::string& key) {
  RegistryNode* node = this;
  for (const auto& part : SplitKeyPath(key)) node = &node->ChildOrCreate(part);
  return *node;
}

std::unique_ptr<RegistryNode> ParseRegistryText(std::string_view text) {
  auto root = std::make_unique<RegistryNode>();
  // `current` stays null until the first key line, so a value line before any key makes the whole
  // text fail.
  RegistryNode* current = nullptr;
  // Folded value name -> index in current->values: a later line with the same
  // name replaces the earlier one without a linear search per line.
  std::unordered_map<std::string, size_t> index;
  bool header_seen = false;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without '\n' has end == npos; substr keeps all of it, and the whole rest is
    // consumed.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // Blank lines and ';' comments are skipped everywhere, even before the header.
    if (line.empty() || line.starts_with(';')) continue;
    if (!header_seen) {
      if (line != kHeader) return nullptr;
      header_seen = true;
    } else if (line.starts_with('[')) {
      auto path = ParseKeyLine(line);
      if (!path) return nullptr;
      current = &root->FindOrCreate(*path);
      // A key may appear in several sections, so the index is rebuilt from the values the node
      // already holds. This way, duplicates across sections replace each other too.
      index.clear();
      for (size_t i = 0; i < current->values.size(); ++i) index[FoldCase(current->values[i].name)] = i;
    } else {
      auto value = ParseValueLine(line);
      if (!value || !current) return nullptr;
      // A duplicate keeps the earlier value's position but takes the whole later value, including
      // the case of its name.
      auto [slot, added] = index.try_emplace(FoldCase(value->name), current->values.size());
      if (added)
        current->values.push_back(std::move(*value));
      else
        current->values[slot->second] = std::move(*value);
    }
  }
  // An empty file is an empty hive; anything else must carry the header.
  return root;
}

std::string FormatRegistryText(const RegistryNode& root) {
  // The header is followed by a blank line, as regedit writes it.
  std::string out = std::string(kHeader) + "\n\n";
  // Values of the hive itself, under a bare "[HKEY_CURRENT_USER]".
  if (!root.values.empty()) FormatKey(root, std::string(kHiveName), out);
  // Every node gets its own block even when it has no values, so empty keys survive a round trip;
  // the hive itself gets a block only when it holds values.
  for (const auto& [folded, child] : root.children)
    FormatNode(*child, std::string(kHiveName) + "\\" + child->name, out);
  return out;
}

}  // namespace platform
