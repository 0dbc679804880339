/*
 * Maps the section and entry profile calls onto a Registry. Each section is a key path joined
 * under the application key, and each entry is a value in that key. Reads return the caller's
 * default when the registry gives no value. Writes and deletes return the registry's result.
 */
#include "platform/profile.h"

namespace platform {

std::string ApplicationKeyPath(const std::string& registry_key, const std::string& application_name) {
  // Gives the path "Software", then registry_key, then application_name, each joined by
  // JoinKeyPath.
  return JoinKeyPath(JoinKeyPath("Software", registry_key), application_name);
}

Profile::Profile(Registry& registry, std::string application_key)
    : registry_(registry), application_key_(std::move(application_key)) {}

std::string Profile::SectionPath(const std::string& section) const {
  return JoinKeyPath(application_key_, section);
}

uint32_t Profile::GetProfileInt(const std::string& section, const std::string& entry, uint32_t default_value) {
  // value_or applies the default both when the key is missing and when the value is missing.
  return registry_.GetDword(SectionPath(section), entry).value_or(default_value);
}

std::string Profile::GetProfileString(const std::string& section, const std::string& entry,
                                      const std::string& default_value) {
  return registry_.GetString(SectionPath(section), entry).value_or(default_value);
}

bool Profile::WriteProfileInt(const std::string& section, const std::string& entry, uint32_t value) {
  return registry_.SetDword(SectionPath(section), entry, value);
}

bool Profile::WriteProfileString(const std::string& section, const std::string& entry, const std::string& value) {
  return registry_.SetString(SectionPath(section), entry, value);
}

bool Profile::WriteProfileValues(const std::string& section, const std::vector<RegValue>& values) {
  return registry_.SetValues(SectionPath(section), values);
}

bool Profile::DeleteProfileValue(const std::string& section, const std::string& entry) {
  return registry_.DeleteValue(SectionPath(section), entry);
}

bool Profile::DeleteProfileKey(const std::string& section) {
  if (section.empty()) return false;  // never the whole application key by accident
  return registry_.DeleteKey(SectionPath(section));
}

std::string Profile::GetSectionKey(const std::string& section) {
  std::string path = SectionPath(section);
  // Creates the section key before returning its path, so callers get a path that can be opened.
  registry_.CreateKey(path);
  return path;
}

bool Profile::SectionExists(const std::string& section) { return registry_.KeyExists(SectionPath(section)); }

std::vector<std::string> Profile::EnumSubkeys(const std::string& section) {
  return registry_.EnumSubkeys(SectionPath(section));
}

std::vector<RegValue> Profile::EnumValues(const std::string& section) {
  return registry_.EnumValues(SectionPath(section));
}

}  // namespace platform
