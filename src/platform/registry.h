#pragma once
// The stand-in for the current user's registry hive: one settings file in
// REGEDIT4 text form, shared safely by every running instance.
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\Kestrune\Corvane\General]
//   "RunIndex"=dword:00000001
//   "Location"="/opt/corvane/"
//
// Key paths are given relative to HKEY_CURRENT_USER with "\" between the parts
// ("Software\Kestrune\Corvane\Views\TCP/IP": a part may contain "/"). Key and
// value names compare case-insensitively (ASCII) and keep the case they were
// created with. Subkeys enumerate in case-insensitive name order, values in the
// order they were created.
//
// Every change is written through at once: under an exclusive flock on
// "<file>.lock" the file is re-read, the change applied, the whole text written
// to "<file>.tmp", fsync'ed and renamed over the file. Two processes never lose
// each other's writes, and a kill at any moment leaves the old or the new file
// whole. Reads re-read the file when it changed on disk. A file that does not
// parse is moved aside to "<file>.corrupt-<unix time>" with a warning on
// standard error, and the program goes on with empty settings.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct RegistryNode;
struct FileStamp;

// Value types with the Windows type numbers.
enum class RegType : uint32_t { String = 1, Binary = 3, Dword = 4 };

struct RegValue {
  std::string name;  // "" is the key's default value ("@" in the file)
  RegType type = RegType::String;
  uint32_t dword = 0;                // RegType::Dword
  std::string text;                  // RegType::String
  std::vector<uint8_t> bytes;        // RegType::Binary
};

class Registry {
 public:
  // Loads `path` if it exists. Nothing is created until the first write.
  explicit Registry(std::string path);
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  const std::string& path() const { return path_; }

  bool KeyExists(const std::string& key);
  std::optional<RegValue> GetValue(const std::string& key, const std::string& name);
  // The value when it exists with that type.
  std::optional<uint32_t> GetDword(const std::string& key, const std::string& name);
  std::optional<std::string> GetString(const std::string& key, const std::string& name);
  // Subkey names of `key` (sorted case-insensitively); empty when it does not exist.
  std::vector<std::string> EnumSubkeys(const std::string& key);
  // Values of `key` in creation order; empty when it does not exist.
  std::vector<RegValue> EnumValues(const std::string& key);

  // Writers create missing keys on the way and return false when the settings
  // file could not be written (the change stays in effect in memory) or when a
  // key name holds a control character (nothing is changed).
  bool CreateKey(const std::string& key);
  bool SetValue(const std::string& key, const RegValue& value);
  bool SetDword(const std::string& key, const std::string& name, uint32_t value);
  bool SetString(const std::string& key, const std::string& name, const std::string& value);
  bool SetBinary(const std::string& key, const std::string& name, const std::vector<uint8_t>& value);
  // Deleting what does not exist succeeds and writes nothing.
  bool DeleteValue(const std::string& key, const std::string& name);
  // Deletes the key with its whole subtree.
  bool DeleteKey(const std::string& key);
  // Moves the key with its whole subtree to `to` in one write: the file holds
  // either the old tree or the new one. Fails, changing nothing, when `from`
  // does not exist, `to` already exists or lies inside `from`. A move to the
  // same path in another case renames the key.
  bool MoveKey(const std::string& from, const std::string& to);

 private:
  void RefreshIfChanged();
  template <typename Change>
  bool Write(Change&& change);

  std::string path_;
  std::mutex mutex_;  // the program reads settings from worker threads too
  std::unique_ptr<RegistryNode> root_;
  std::unique_ptr<FileStamp> loaded_stamp_;
};

// Splits a key path at "\" into its parts, dropping empty parts.
std::vector<std::string> SplitKeyPath(const std::string& key);
// Joins two key paths with "\" (either may be empty).
std::string JoinKeyPath(const std::string& parent, const std::string& child);

}  // namespace platform
