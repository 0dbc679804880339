#pragma once
// Private profile (INI) files read and written with the semantics of the
// Windows profile functions that the program's callers were written against:
// sections and keys compare case-insensitively, blanks around keys and values
// are dropped, a value in matching quotes loses them, a missing file or entry
// gives the caller's default, and every read is cut to the buffer length the
// caller states (a length counts the terminating NUL, as a buffer size does).
// Lists (keys of a section, lines of a section) come back as one string of
// NUL-terminated items ended by a second NUL, cut as Windows cuts them when
// they do not fit; SplitProfileList turns such a list into its items.
//
// Any bytes are accepted: lines of any length, binary junk and NUL bytes never
// fail a read; what does not look like a section or key line is skipped.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The value of `key` in `section`, or `default_value`, cut to buffer_size - 1
// characters. A buffer_size of 0 gives "".
std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& default_value, size_t buffer_size,
                                    const std::string& path);

// The key names of `section` as a NUL-separated list (the Windows call with no
// key name).
std::string GetPrivateProfileKeys(const std::string& section, size_t buffer_size, const std::string& path);

// The value's leading decimal number (an optional sign, then digits); the
// default when the key is missing or its value is empty; 0 when the value does
// not start with a number. Negative numbers come back as their 32-bit pattern.
uint32_t GetPrivateProfileInt(const std::string& section, const std::string& key, int32_t default_value,
                              const std::string& path);

// The lines of `section` as "key=value" items in a NUL-separated list.
std::string GetPrivateProfileSection(const std::string& section, size_t buffer_size, const std::string& path);

// Sets `key` in `section` to `value`, adding the section or key when missing;
// no value deletes the key, no key deletes the whole section. Other lines
// (comments, other sections) stay as they were. False when the file cannot be
// written.
bool WritePrivateProfileString(const std::string& section, const std::optional<std::string>& key,
                               const std::optional<std::string>& value, const std::string& path);

// The items of a NUL-separated list as returned above.
std::vector<std::string> SplitProfileList(const std::string& list);

}  // namespace platform
