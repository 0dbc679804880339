/*
 * Copies settings from older INI files into the profile. LegacyImport looks for each file in
 * kLegacyFiles under a directory, asks about it through the current prompt, and on Yes runs an
 * Importer over it. The Importer reads the file with the private-profile functions and writes
 * timeouts, the current view, OEM lines, a typed folder key, one key per listed view, and the
 * access entries. Zero or empty old values are never written, so the existing settings stay unless
 * the file holds a value.
 */
#include "app/legacy_import.h"

#include <cstdlib>

#include "app/app_settings.h"
#include "platform/file_util.h"
#include "platform/ini.h"
#include "platform/prompt.h"
#include "res/string_table.h"
#include "res/text_format.h"

namespace app {
namespace {

constexpr size_t kListBuffer = 1024;
constexpr size_t kTextBuffer = 256;
constexpr size_t kSortBuffer = 255;
constexpr size_t kOemKeyLength = 3;  // "ABC=..." lines
constexpr uint32_t kFolderType = 2;
constexpr uint32_t kTcpIpFolderIcons = 14;
constexpr uint32_t kNetWareFolderIcons = 12;
constexpr uint32_t kTcpIpViewType = 6;
constexpr uint32_t kNetWareViewType = 7;
constexpr uint32_t kImportedViewIcons = 0x100010;
constexpr char kSortPrefix[] = ">";
constexpr char kLegacyNameColumn[] = "Name";

// One row per old file; the ids are string-table ids that are resolved with LoadText.
struct LegacyFile {
  uint32_t file_id;
  uint32_t folder_id;
  uint32_t folder_icons;
  uint32_t view_type;
  const char* name_column;  // what the old "Name" column is called now
  const char* access_section;
};

const LegacyFile kLegacyFiles[] = {
    {res::kIdsLegacyNwIniFile, res::kIdsFolderNetware, kNetWareFolderIcons, kNetWareViewType, "NW Name", "Access\\NW"},
    {res::kIdsLegacyIpIniFile, res::kIdsFolderTcpIp, kTcpIpFolderIcons, kTcpIpViewType, "System Name", "Access\\IP"},
};

// The search resumes after the inserted text, so a replacement that contains `from` is not matched
// again: "Name" becomes "NW Name" once, not repeatedly.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Holds the profile and the file kind by reference, so both must outlive the object; ini_ is the
// path of the old file.
class Importer {
 public:
  Importer(platform::Profile& profile, const LegacyFile& kind, std::string ini)
      : profile_(profile), kind_(kind), ini_(std::move(ini)) {}

  void Run() {
    ImportTimeouts();
    ImportCurrentView();
    ImportOem();
    const std::string folder = res::LoadText(res::kIdsViewsKey) + "\\" + res::LoadText(kind_.folder_id);
    SetTypeIfMissing(folder, kFolderType, kind_.folder_icons);
    // Each key of the AllViews section names a view, read from section "View:<name>" and written
    // under the folder key.
    for (const auto& name : platform::SplitProfileList(platform::GetPrivateProfileKeys("AllViews", kListBuffer, ini_)))
      ImportView("View:" + name, folder + "\\" + name);
    ImportAccess();
  }

 private:
  std::string Text(const std::string& section, const std::string& key, size_t buffer = kTextBuffer) {
    return platform::GetPrivateProfileString(section, key, "", buffer, ini_);
  }
  uint32_t Int(const std::string& section, const std::string& key, int32_t default_value = 0) {
    return platform::GetPrivateProfileInt(section, key, default_value, ini_);
  }

  // A zero value is skipped, leaving the current setting in place.
  void ImportTimeouts() {
    // Broadcast is not taken over: the old unit differs.
    for (const char* name : {"GetTimeout", "SetTimeout", "ResetTimeout", "SnmpRetry", "MaxBroadcast"})
      if (uint32_t value = Int(kSectionTimeouts, name)) profile_.WriteProfileInt(kSectionTimeouts, name, value);
  }

  void ImportCurrentView() {
    std::string view = Text(kSectionGeneral, "CurrentView");
    if (!view.empty()) profile_.WriteProfileString(kSectionGeneral, "CurrentView", view);
  }

  // "ABC=root" lines up to the first line of another shape.
  void ImportOem() {
    for (const auto& line : platform::SplitProfileList(platform::GetPrivateProfileSection(kSectionOem, kListBuffer, ini_))) {
      // Stops at the first line whose fourth character is not '=': "ABC=root" writes ABC as root,
      // while "AB=x" ends the import and later lines are not read.
      if (line.size() <= kOemKeyLength || line[kOemKeyLength] != '=') break;
      profile_.WriteProfileString(kSectionOem, line.substr(0, kOemKeyLength), line.substr(kOemKeyLength + 1));
    }
  }

  void SetTypeIfMissing(const std::string& key, uint32_t type, uint32_t icons) {
    const std::string type_name = res::LoadText(res::kIdsTypeValue);
    // A key that already has a non-zero type keeps both its type and its icons, so importing again
    // does not overwrite them.
    if (profile_.GetProfileInt(key, type_name, 0) != 0) return;
    profile_.WriteProfileInt(key, type_name, type);
    profile_.WriteProfileInt(key, res::LoadText(res::kIdsIconsValue), icons);
  }

  void ImportView(const std::string& section, const std::string& key) {
    SetTypeIfMissing(key, kind_.view_type, kImportedViewIcons);
    for (const char* name : {"Filter", "FilterValue"}) {
      std::string value = Text(section, name);
      if (!value.empty()) profile_.WriteProfileString(key, name, value);
    }
    std::string sort = Text(section, "Sort", kSortBuffer);
    // For example a stored sort of "Name" is written as ">Name".
    if (!sort.empty()) profile_.WriteProfileString(key, "Sort", kSortPrefix + sort);
    std::string columns = Text(section, "Columns", kListBuffer);
    if (!columns.empty())
      profile_.WriteProfileString(key, "Columns", ReplaceAll(columns, kLegacyNameColumn, kind_.name_column));
    for (const char* name : {"Refresh", "NetSearchBuild", "ListBuild"})
      if (uint32_t value = Int(section, name)) profile_.WriteProfileInt(key, name, value);
    // Dev0, Dev1 and so on are copied until the first empty one, so an entry after a gap is not
    // taken.
    for (int i = 0;; ++i) {
      std::string name = "Dev" + std::to_string(i);
      std::string value = Text(section, name);
      if (value.empty()) break;
      profile_.WriteProfileString(key, name, value);
    }
  }

  void ImportAccess() {
    for (const auto& name : platform::SplitProfileList(platform::GetPrivateProfileKeys("Access", kListBuffer, ini_))) {
      // The discovery port is copied as a number, with the default port as the fallback, and only
      // when non-zero; every other key is copied as non-empty text.
      if (name == kValueDiscoveryPort) {
        if (uint32_t port = Int("Access", name, kDefaultDiscoveryPort))
          profile_.WriteProfileInt(kind_.access_section, name, port);
      } else {
        std::string value = Text("Access", name);
        if (!value.empty()) profile_.WriteProfileString(kind_.access_section, name, value);
      }
    }
  }

  platform::Profile& profile_;
  const LegacyFile& kind_;
  std::string ini_;
};

}  // namespace

// Empty variables count as unset; with no HOME the result is "/.config".
std::string WindowsDirectory() {
  if (const char* dir = std::getenv("CORVANE_WINDIR"); dir && *dir) return dir;
  if (const char* dir = std::getenv("XDG_CONFIG_HOME"); dir && *dir) return dir;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.config";
}

void LegacyImport(platform::Profile& profile, const std::string& windows_dir, const std::string& title) {
  for (const auto& kind : kLegacyFiles) {
    const std::string path = windows_dir + "/" + res::LoadText(kind.file_id);
    // A missing file, or one that is not a regular file, is skipped without asking.
    if (!platform::IsRegularFile(path)) continue;
    const std::string question = res::FormatText(res::LoadText(res::kIdsLegacyImportQuestion), {path});
    if (platform::CurrentPrompt().MessageBox(question, title, platform::Buttons::YesNo, platform::Icon::Question) ==
        platform::Answer::No)
      continue;
    // The temporary Importer ends with the call, so its references to profile and kind stay valid
    // throughout.
    Importer(profile, kind, path).Run();
  }
}

}  // namespace app
