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
// to a new temporary file beside it, fsync'ed and renamed over the file. Two
// processes never lose each other's writes, and a kill at any moment leaves the
// old or the new file whole; temporary files of killed writers are removed at
// the next write. A settings file that is a symbolic link is written through
// to the link's target. Reads re-read the file when it changed on disk.
//
// Only a regular file of at most 64 MiB is read, with keys of at most 512
// levels and 255 characters per name. A file beyond these limits, or one that
// does not parse, is moved aside to "<file>.corrupt-<unix time>" with a
// warning on standard error, and the program goes on with empty settings; a
// device or FIFO given as the settings file is neither read nor replaced.
//
// A write that fails is reported on standard error once (until a write
// succeeds again); its change stays in effect in memory and is written with
// the next write that succeeds.

#include <cstdint>
#include <functional>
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
  // file could not be written (the change stays in effect in memory and goes
  // out with the next write that succeeds) or when a key name holds a control
  // character or goes beyond the key limits (nothing is changed).
  bool CreateKey(const std::string& key);
  bool SetValue(const std::string& key, const RegValue& value);
  // Several values of one key in one write: all of them reach the file, or
  // none does.
  bool SetValues(const std::string& key, const std::vector<RegValue>& values);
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
  // Applies itself to the tree; false when it changed nothing.
  using Change = std::function<bool(RegistryNode&)>;

  void RefreshIfChanged();
  // Reads the file (or starts empty) and applies the changes not yet written.
  void Load();
  std::unique_ptr<RegistryNode> ReadTree();
  bool Write(Change change);
  bool WriteTree(const std::string& target);
  void ReportWriteFailure(const std::string& what, int error);

  std::string path_;
  std::mutex mutex_;  // the program reads settings from worker threads too
  std::unique_ptr<RegistryNode> root_;
  std::unique_ptr<FileStamp> loaded_stamp_;
  std::vector<Change> unwritten_;  // changes whose write failed, in order
  bool failure_reported_ = false;
  bool unreadable_reported_ = false;
};

// Splits a key path at "\" into its parts, dropping empty parts.
std::vector<std::string> SplitKeyPath(const std::string& key);
// Joins two key paths with "\" (either may be empty).
std::string JoinKeyPath(const std::string& parent, const std::string& child);

}  // namespace platform
