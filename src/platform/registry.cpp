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
#include <memory>
#include <optional>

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
    fd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kFileMode);
    if (fd_ < 0) {
      error_ = errno;
      return;
    }
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool held() const { return fd_ >= 0; }
  int error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
};

// A file that is not a settings file is moved aside, so that the next write
// does not destroy it.
void SetAside(const std::string& path, const char* why) {
  std::string aside = path + ".corrupt-" + std::to_string(std::time(nullptr));
  if (::rename(path.c_str(), aside.c_str()) == 0)
    std::fprintf(stderr, "corvane: settings file %s %s; moved aside to %s, using defaults\n", path.c_str(), why,
                 aside.c_str());
  else
    std::fprintf(stderr, "corvane: settings file %s %s and cannot be moved aside (%s); using defaults\n",
                 path.c_str(), why, std::strerror(errno));
}

// Key names go unescaped into the "[...]" lines: a control character in one
// would break the file's line structure, so such keys are refused, as are
// keys beyond the limits a file may hold.
bool IsWritableKeyPath(const std::string& key) {
  for (unsigned char c : key)
    if (c < 0x20 || c == 0x7f) return false;
  return WithinKeyLimits(key);
}

// Sets `value` in `node`, keeping the stored name's case as the registry does.
void PutValue(RegistryNode& node, const RegValue& value) {
  if (RegValue* existing = node.Value(value.name)) {
    std::string stored_name = existing->name;
    *existing = value;
    existing->name = stored_name;
  } else {
    node.values.push_back(value);
  }
}

// Reading takes the writers' lock too, so that a file is never set aside
// while another process puts a good one in its place. Only a regular file
// gets a lock file beside it: "/dev/zero.lock" must not appear.
void LockForReading(const std::string& target, std::optional<FileLock>& lock) {
  struct stat st;
  if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) lock.emplace(target);
}

std::string JoinParts(const std::vector<std::string>& parts) {
  std::string key;
  for (const auto& part : parts) key = JoinKeyPath(key, part);
  return key;
}

}  // namespace

Registry::Registry(std::string path) : path_(std::move(path)), loaded_stamp_(std::make_unique<FileStamp>()) {
  std::optional<FileLock> lock;
  LockForReading(FollowLinks(path_), lock);
  Load();
}

Registry::~Registry() = default;

void Registry::RefreshIfChanged() {
  if (FileStamp::Of(path_) == *loaded_stamp_) return;
  std::optional<FileLock> lock;
  LockForReading(FollowLinks(path_), lock);
  Load();
}

std::unique_ptr<RegistryNode> Registry::ReadTree() {
  const std::string target = FollowLinks(path_);
  FileRead read = ReadRegularFile(target);
  switch (read.status) {
    case FileReadStatus::Ok:
      if (auto root = ParseRegistryText(read.text)) return root;
      SetAside(target, "does not parse");
      break;
    case FileReadStatus::TooLarge: SetAside(target, "is larger than a settings file may be"); break;
    case FileReadStatus::Missing: break;
    case FileReadStatus::NotRegular:
    case FileReadStatus::Unreadable:
      if (!unreadable_reported_)
        std::fprintf(stderr, "corvane: cannot read settings file %s: %s; using defaults\n", path_.c_str(),
                     read.status == FileReadStatus::NotRegular ? "not a regular file" : std::strerror(read.error));
      unreadable_reported_ = true;
      break;
  }
  return std::make_unique<RegistryNode>();
}

void Registry::Load() {
  *loaded_stamp_ = FileStamp::Of(path_);
  root_ = ReadTree();
  for (const Change& change : unwritten_) change(*root_);
}

void Registry::ReportWriteFailure(const std::string& what, int error) {
  if (!failure_reported_)
    std::fprintf(stderr, "corvane: cannot write settings file %s: %s%s%s\n", path_.c_str(), what.c_str(),
                 what.empty() ? "" : ": ", std::strerror(error));
  failure_reported_ = true;
}

// Writes the tree over `target` (the settings file, or the file its link
// names). Under the lock, so stray temporary files of killed writers can go.
bool Registry::WriteTree(const std::string& target) {
  struct stat st;
  if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    ReportWriteFailure("it is not a regular file", EINVAL);
    return false;
  }
  RemoveStrayTemporaries(target);
  if (!ReplaceFileDurably(target, FormatRegistryText(*root_), kFileMode)) {
    ReportWriteFailure({}, errno);
    return false;
  }
  return true;
}

// Applies `change` to the freshest file contents and writes the result through.
// The file is always re-read under the lock: a stamp alone cannot prove that no
// other process wrote in between.
bool Registry::Write(Change change) {
  const std::string target = FollowLinks(path_);
  const std::string folder = ParentDirectory(target);
  // The folder must exist before the lock file can be taken.
  if (!MakeDirectories(folder, kDirectoryMode)) {
    const int error = errno;
    Load();
    if (change(*root_)) unwritten_.push_back(std::move(change));
    ReportWriteFailure("cannot create the folder " + folder, error);
    return false;
  }
  FileLock lock(target);
  Load();
  if (change(*root_)) unwritten_.push_back(std::move(change));
  if (unwritten_.empty()) return true;
  if (!lock.held()) {
    ReportWriteFailure("cannot lock it", lock.error());
    return false;
  }
  if (!WriteTree(target)) return false;
  unwritten_.clear();
  failure_reported_ = false;
  *loaded_stamp_ = FileStamp::Of(path_);
  return true;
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
  return Write([key](RegistryNode& root) {
    if (root.Find(key)) return false;
    root.FindOrCreate(key);
    return true;
  });
}

bool Registry::SetValue(const std::string& key, const RegValue& value) { return SetValues(key, {value}); }

bool Registry::SetValues(const std::string& key, const std::vector<RegValue>& values) {
  if (!IsWritableKeyPath(key)) return false;
  std::lock_guard guard(mutex_);
  return Write([key, values](RegistryNode& root) {
    RegistryNode& node = root.FindOrCreate(key);
    for (const RegValue& value : values) PutValue(node, value);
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
  return Write([key, name](RegistryNode& root) {
    RegistryNode* node = root.Find(key);
    if (!node) return false;
    return std::erase_if(node->values, [&](const RegValue& v) { return EqualIgnoringCase(v.name, name); }) > 0;
  });
}

bool Registry::DeleteKey(const std::string& key) {
  std::lock_guard guard(mutex_);
  return Write([key](RegistryNode& root) {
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
  // The change may be kept and applied again after a failed write, so it
  // holds copies of what it needs and reports through a flag it shares.
  auto moved = std::make_shared<bool>(false);
  const bool written = Write([from, to, to_inside_from, moved](RegistryNode& root) {
    auto from_parts = SplitKeyPath(from);
    auto to_parts = SplitKeyPath(to);
    RegistryNode* source = root.Find(from);
    if (!source) return false;
    if (to_inside_from) {  // the same key: only the case of its name changes
      if (source->name == to_parts.back()) return false;
      source->name = to_parts.back();
      return *moved = true;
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
    return *moved = true;
  });
  return *moved && written;
}

}  // namespace platform
