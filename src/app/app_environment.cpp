/*
 * Builds the program's environment from the start-up options: branding from the program directory,
 * the registry key and names, the settings file path, and a registry and profile over that file.
 * LoadSettings, which needs env.profile, comes after it. It imports legacy settings on the first
 * run, counts runs and loads settings and vendors. An atomic pointer holds the process's current
 * environment.
 */
#include "app/app_environment.h"

#include <atomic>
#include <cstdlib>

#include "app/legacy_import.h"
#include "res/string_table.h"

namespace app {
namespace {

constexpr char kValueRunIndex[] = "RunIndex";
constexpr char kValueLocation[] = "Location";
constexpr uint32_t kLastCountedRun = 11;
constexpr char kSettingsExtension[] = ".reg";

std::atomic<AppEnvironment*> g_environment{nullptr};

}  // namespace

// Uses XDG_CONFIG_HOME when it is set and non-empty, otherwise $HOME/.config. For example, key K
// and name App with HOME=/h give /h/.config/K/App.reg; without HOME the path starts at /.config.
std::string DefaultSettingsPath(const std::string& registry_key, const std::string& application_name) {
  std::string config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    config = xdg;
  } else {
    const char* home = std::getenv("HOME");
    config = std::string(home ? home : "") + "/.config";
  }
  return config + "/" + registry_key + "/" + application_name + kSettingsExtension;
}

AppEnvironment LoadAppEnvironment(const GlobalOptions& options) {
  AppEnvironment env;
  env.program_path = options.program_path;
  env.program_dir = ProgramDirectory(options.program_path);
  env.branding = LoadBranding(env.program_dir);
  // Branding values override the string table's defaults only when they are non-empty.
  env.registry_key = env.branding.company_reg.empty() ? res::LoadText(res::kIdsDefaultRegistryKey)
                                                      : env.branding.company_reg;
  env.application_name = res::LoadText(res::kIdsAppName);
  env.display_name = env.branding.program_name.empty() ? env.application_name : env.branding.program_name;
  env.settings_path = options.settings_file.empty() ? DefaultSettingsPath(env.registry_key, env.application_name)
                                                    : options.settings_file;
  env.registry = std::make_unique<platform::Registry>(env.settings_path);
  env.profile = std::make_unique<platform::Profile>(
      *env.registry, platform::ApplicationKeyPath(env.registry_key, env.application_name));
  return env;
}

void LoadSettings(AppEnvironment& env) {
  platform::Profile& profile = *env.profile;
  uint32_t run_index = profile.GetProfileInt(kSectionGeneral, kValueRunIndex, 0);
  // A run index of 0 marks the first run: legacy settings are imported and the program directory
  // is recorded.
  if (run_index == 0) {
    LegacyImport(profile, WindowsDirectory(), env.display_name);
    profile.WriteProfileString(kSectionGeneral, kValueLocation, env.program_dir);
  }
  // The counter stops at kLastCountedRun: a stored 10 becomes 11, and from then on it is no longer
  // written.
  if (run_index < kLastCountedRun) profile.WriteProfileInt(kSectionGeneral, kValueRunIndex, run_index + 1);
  env.settings = LoadAppSettings(profile);
  profile.GetSectionKey(kSectionOem);  // start-up makes the key where users add vendor tags
  env.vendors = VendorTable::Load(profile);
  WriteDefaultVirtualPortView(profile);
}

AppEnvironment* CurrentEnvironment() { return g_environment.load(); }
// Only the pointer is stored; the caller keeps ownership and must keep the environment alive while
// it is current.
void SetCurrentEnvironment(AppEnvironment* env) { g_environment.store(env); }

}  // namespace app
