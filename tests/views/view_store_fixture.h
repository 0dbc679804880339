#pragma once
// A settings file of its own for each test, with the application key of the
// program and helpers to write a view's values.

#include <memory>
#include <string>

#include "platform/profile.h"
#include "platform/registry.h"
#include "support/temp_dir.h"

class ViewStore {
 public:
  ViewStore()
      : registry_(std::make_unique<platform::Registry>(dir_.File("settings.reg"))),
        profile_(*registry_, platform::ApplicationKeyPath("Kestrune", "Corvane")) {}

  platform::Profile& profile() { return profile_; }
  platform::Registry& registry() { return *registry_; }
  // A node key with its Type and Icons.
  void AddNode(const std::string& path, uint32_t type, uint32_t icon = 16) {
    profile_.WriteProfileInt(path, "Type", type);
    profile_.WriteProfileInt(path, "Icons", icon);
  }
  void Set(const std::string& path, const std::string& name, const std::string& value) {
    profile_.WriteProfileString(path, name, value);
  }
  std::string Get(const std::string& path, const std::string& name) { return profile_.GetProfileString(path, name, "<absent>"); }

 private:
  TempDir dir_;
  std::unique_ptr<platform::Registry> registry_;
  platform::Profile profile_;
};
