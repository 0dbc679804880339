#include "platform/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <ctime>

#include "platform/file_util.h"
#include "platform/registry_text.h"

namespace platform {

// What identifies one version of the settings file on disk. Every write
// renames a new file into place, so the inode changes with each version; the
// times and size guard against an inode number being reused.
struct FileStamp {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  timespec ctime{};

  static FileStamp Of(const std::string& path) {
    FileStamp stamp;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return stamp;
    stamp.exists = true;
    stamp.dev = st.st_dev;
    stamp.ino = st.st_ino;
    stamp.size = st.st_size;
    stamp.mtime = st.st_mtim;
    stamp.ctime = st.st_ctim;
    return stamp;
  }
  bool operator==(const FileStamp& o) const {
    return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size &&
           mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
           ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

namespace {

constexpr mode_t kFileMode = 0600;
constexpr mode_t kDirectoryMode = 0700;

// Holds an exclusive flock on "<file>.lock" for its lifetime. The lock lives on
// a file of its own because the settings file itself is replaced by rename.
class FileLock {
 public:
  explicit FileLock(const std::string& path) {
    fd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kFileMode);
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

// Reads and parses the file. A missing file is an empty hive; a file that does
// not parse is moved aside so that the next write does not destroy it.
std::unique_ptr<RegistryNode> LoadFile(const std::string& path) {
  auto text = ReadWholeFile(path);
  if (!text) return std::make_unique<RegistryNode>();
  if (auto root = ParseRegistryText(*text)) return root;
  std::string aside = path + ".corrupt-" + std::to_string(std::time(nullptr));
  if (::rename(path.c_str(), aside.c_str()) == 0)
    std::fprintf(stderr, "corvane: settings file %s does not parse; moved aside to %s, using defaults\n",
                 path.c_str(), aside.c_str());
  else
    std::fprintf(stderr, "corvane: settings file %s does not parse and cannot be moved aside (%s); using defaults\n",
                 path.c_str(), std::strerror(errno));
  return std::make_unique<RegistryNode>();
}

// Key names go unescaped into the "[...]" lines: a control character in one
// would break the file's line structure, so such keys are refused.
bool IsWritableKeyPath(const std::string& key) {
  for (unsigned char c : key)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

std::string JoinParts(const std::vector<std::string>& parts) {
  std::string key;
  for (const auto& part : parts) key = JoinKeyPath(key, part);
  return key;
}

}  // namespace

Registry::Registry(std::string path) : path_(std::move(path)) {
  FileLock lock(path_);
  loaded_stamp_ = std::make_unique<FileStamp>(FileStamp::Of(path_));
  root_ = LoadFile(path_);
}

Registry::~Registry() = default;

void Registry::RefreshIfChanged() {
  FileStamp now = FileStamp::Of(path_);
  if (now == *loaded_stamp_) return;
  FileLock lock(path_);
  *loaded_stamp_ = FileStamp::Of(path_);
  root_ = LoadFile(path_);
}

// Applies `change` to the freshest file contents and writes the result through.
// The file is always re-read under the lock: a stamp alone cannot prove that no
// other process wrote in between.
template <typename Change>
bool Registry::Write(Change&& change) {
  // The directory must exist before the lock file can be taken.
  bool ok = MakeDirectories(ParentDirectory(path_), kDirectoryMode);
  FileLock lock(path_);
  root_ = LoadFile(path_);
  if (!change(*root_)) {
    *loaded_stamp_ = FileStamp::Of(path_);
    return true;
  }
  ok = ok && ReplaceFileDurably(path_, FormatRegistryText(*root_), kFileMode);
  *loaded_stamp_ = FileStamp::Of(path_);
  if (!ok)
    std::fprintf(stderr, "corvane: cannot write settings file %s: %s\n", path_.c_str(), std::strerror(errno));
  return ok;
}

bool Registry::KeyExists(const std::string& key) {
  std::lock_guard guard(mutex_);
  RefreshIfChanged();
  return root_->Find(key) != nullptr;
}

std::optional<RegValue> Registry::GetValue(const std::string& key, const std::string& name) {
  std::lock_guard guard(mutex_);
  RefreshIfChanged();
  RegistryNode* node = root_->Find(key);
  if (!node) return std::nullopt;
  RegValue* value = node->Value(name);
  if (!value) return std::nullopt;
  return *value;
}

std::optional<uint32_t> Registry::GetDword(const std::string& key, const std::string& name) {
  auto value = GetValue(key, name);
  if (!value || value->type != RegType::Dword) return std::nullopt;
  return value->dword;
}

std::optional<std::string> Registry::GetString(const std::string& key, const std::string& name) {
  auto value = GetValue(key, name);
  if (!value || value->type != RegType::String) return std::nullopt;
  return value->text;
}

std::vector<std::string> Registry::EnumSubkeys(const std::string& key) {
  std::lock_guard guard(mutex_);
  RefreshIfChanged();
  std::vector<std::string> names;
  if (RegistryNode* node = root_->Find(key))
    for (const auto& [folded, child] : node->children) names.push_back(child->name);
  return names;
}

std::vector<RegValue> Registry::EnumValues(const std::string& key) {
  std::lock_guard guard(mutex_);
  RefreshIfChanged();
  RegistryNode* node = root_->Find(key);
  return node ? node->values : std::vector<RegValue>{};
}

bool Registry::CreateKey(const std::string& key) {
  if (!IsWritableKeyPath(key)) return false;
  std::lock_guard guard(mutex_);
  return Write([&](RegistryNode& root) {
    if (root.Find(key)) return false;
    root.FindOrCreate(key);
    return true;
  });
}

bool Registry::SetValue(const std::string& key, const RegValue& value) {
  if (!IsWritableKeyPath(key)) return false;
  std::lock_guard guard(mutex_);
  return Write([&](RegistryNode& root) {
    RegistryNode& node = root.FindOrCreate(key);
    if (RegValue* existing = node.Value(value.name)) {
      // Keep the stored name's case, as the registry does.
      std::string stored_name = existing->name;
      *existing = value;
      existing->name = stored_name;
    } else {
      node.values.push_back(value);
    }
    return true;
  });
}

bool Registry::SetDword(const std::string& key, const std::string& name, uint32_t value) {
  RegValue v;
  v.name = name;
  v.type = RegType::Dword;
  v.dword = value;
  return SetValue(key, v);
}

bool Registry::SetString(const std::string& key, const std::string& name, const std::string& value) {
  RegValue v;
  v.name = name;
  v.type = RegType::String;
  v.text = value;
  return SetValue(key, v);
}

bool Registry::SetBinary(const std::string& key, const std::string& name, const std::vector<uint8_t>& value) {
  RegValue v;
  v.name = name;
  v.type = RegType::Binary;
  v.bytes = value;
  return SetValue(key, v);
}

bool Registry::DeleteValue(const std::string& key, const std::string& name) {
  std::lock_guard guard(mutex_);
  return Write([&](RegistryNode& root) {
    RegistryNode* node = root.Find(key);
    if (!node) return false;
    return std::erase_if(node->values, [&](const RegValue& v) { return EqualIgnoringCase(v.name, name); }) > 0;
  });
}

bool Registry::DeleteKey(const std::string& key) {
  std::lock_guard guard(mutex_);
  return Write([&](RegistryNode& root) {
    auto parts = SplitKeyPath(key);
    if (parts.empty()) return false;  // the hive itself cannot be deleted
    std::string leaf = parts.back();
    parts.pop_back();
    RegistryNode* parent = &root;
    for (const auto& part : parts) {
      parent = parent->Child(part);
      if (!parent) return false;
    }
    return parent->children.erase(FoldCase(leaf)) > 0;
  });
}

bool Registry::MoveKey(const std::string& from, const std::string& to) {
  if (!IsWritableKeyPath(to)) return false;
  auto from_parts = SplitKeyPath(from);
  auto to_parts = SplitKeyPath(to);
  if (from_parts.empty() || to_parts.empty()) return false;
  const bool to_inside_from =
      to_parts.size() >= from_parts.size() &&
      std::equal(from_parts.begin(), from_parts.end(), to_parts.begin(), EqualIgnoringCase);
  if (to_inside_from && to_parts.size() > from_parts.size()) return false;
  std::lock_guard guard(mutex_);
  bool moved = false;
  const bool written = Write([&](RegistryNode& root) {
    RegistryNode* source = root.Find(from);
    if (!source) return false;
    if (to_inside_from) {  // the same key: only the case of its name changes
      if (source->name == to_parts.back()) return false;
      source->name = to_parts.back();
      return moved = true;
    }
    if (root.Find(to)) return false;
    const std::string from_leaf = from_parts.back();
    from_parts.pop_back();
    RegistryNode* old_parent = root.Find(JoinParts(from_parts));
    auto node = std::move(old_parent->children.at(FoldCase(from_leaf)));
    old_parent->children.erase(FoldCase(from_leaf));
    node->name = to_parts.back();
    to_parts.pop_back();
    root.FindOrCreate(JoinParts(to_parts)).children.emplace(FoldCase(node->name), std::move(node));
    return moved = true;
  });
  return moved && written;
}

}  // namespace platform
