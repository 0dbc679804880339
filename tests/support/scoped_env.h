#pragma once
// Environment variables set for one test and restored afterwards. Programs a
// test starts inherit them.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace test_support {

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// net-snmp's programs keep state in HOME and SNMP_PERSISTENT_DIR: a test
// gives them folders of its own, so that no run depends on what an earlier
// one left. The folders are made beforehand, because a program that makes
// them announces it on standard error.
class NetSnmpState {
 public:
  explicit NetSnmpState(const TempDir& dir)
      : home_("HOME", dir.path()), persistent_("SNMP_PERSISTENT_DIR", dir.File("net-snmp")) {
    std::error_code ignored;
    std::filesystem::create_directories(dir.File("net-snmp/cert_indexes"), ignored);
  }

 private:
  ScopedEnv home_;
  ScopedEnv persistent_;
};

}  // namespace test_support
