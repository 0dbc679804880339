#pragma once
// The in-memory key tree of the settings file and its REGEDIT4 text form.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace platform {

// ASCII lower case: the comparison key of key and value names.
inline char FoldChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
std::string FoldCase(std::string_view name);
bool EqualIgnoringCase(std::string_view a, std::string_view b);

struct RegistryNode {
  std::string name;
  std::vector<RegValue> values;  // creation order
  std::map<std::string, std::unique_ptr<RegistryNode>> children;  // by FoldCase(name)

  RegistryNode* Child(std::string_view name) const;
  RegistryNode& ChildOrCreate(const std::string& name);
  RegValue* Value(std::string_view name);
  // Walks the parts of `key`; nullptr when a part is missing.
  RegistryNode* Find(const std::string& key);
  RegistryNode& FindOrCreate(const std::string& key);
};

// The hive every key path of the file starts with.
inline constexpr std::string_view kHiveName = "HKEY_CURRENT_USER";

// What a key path may hold, as the registry limits it: a file beyond these is
// not a settings file, and writers refuse such keys.
inline constexpr size_t kMaxKeyDepth = 512;
inline constexpr size_t kMaxKeyNameLength = 255;
// True when `key` has at most kMaxKeyDepth parts of at most
// kMaxKeyNameLength characters each. Looks at each character once.
bool WithinKeyLimits(std::string_view key);

// Parses the file's text; nullptr when it is not a well-formed REGEDIT4 file.
std::unique_ptr<RegistryNode> ParseRegistryText(std::string_view text);
std::string FormatRegistryText(const RegistryNode& root);

}  // namespace platform
