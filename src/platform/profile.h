#pragma once
// The profile functions over the settings file: integers (REG_DWORD) and
// strings (REG_SZ) in sections of the application key
// "Software\<registry key>\<application name>". A section is a key path below
// the application key ("General", "Views\VirtualPortView", "Ports\COM7"); the
// empty section is the application key itself.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace platform {

// "Software\<registry key>\<application name>"
std::string ApplicationKeyPath(const std::string& registry_key, const std::string& application_name);

class Profile {
 public:
  Profile(Registry& registry, std::string application_key);

  Registry& registry() { return registry_; }
  const std::string& application_key() const { return application_key_; }

  // The stored value, or the default when it is missing or of another type.
  // A negative number is stored and read back as its 32-bit pattern.
  uint32_t GetProfileInt(const std::string& section, const std::string& entry, uint32_t default_value);
  std::string GetProfileString(const std::string& section, const std::string& entry,
                               const std::string& default_value = {});
  // False only when the settings file could not be written.
  bool WriteProfileInt(const std::string& section, const std::string& entry, uint32_t value);
  bool WriteProfileString(const std::string& section, const std::string& entry, const std::string& value);
  // Several values of one section in one write: all reach the file or none.
  bool WriteProfileValues(const std::string& section, const std::vector<RegValue>& values);
  bool DeleteProfileValue(const std::string& section, const std::string& entry);
  // Deletes the section with everything below it.
  bool DeleteProfileKey(const std::string& section);

  // The full key path of a section (for Registry calls), created when missing.
  std::string GetSectionKey(const std::string& section);
  // The full key path of a section without creating it.
  std::string SectionPath(const std::string& section) const;
  bool SectionExists(const std::string& section);
  std::vector<std::string> EnumSubkeys(const std::string& section);
  std::vector<RegValue> EnumValues(const std::string& section);

 private:
  Registry& registry_;
  std::string application_key_;
};

}  // namespace platform
