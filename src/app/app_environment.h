#pragma once
// The Qt-free part of start-up that every mode of the program shares (the GUI,
// the headless run, the port commands): branding file -> registry key ->
// settings file -> Registry -> Profile rooted at the application key, then the
// first-run work and the process-wide settings.
//
//   GlobalOptions options = ParseGlobalOptions(argc, argv, getenv("CORVANE_SETTINGS"));
//   AppEnvironment env = LoadAppEnvironment(options);   // branding, registry root
//   LoadSettings(env);                                  // first run, RunIndex, AppSettings, vendors, default view
//   SetCurrentEnvironment(&env);                        // for ReportError and friends
//   ... env.profile->GetProfileInt("Ports\\COM7", "PortFlags", 0) ...

#include <memory>
#include <string>

#include "app/app_settings.h"
#include "app/branding.h"
#include "app/global_options.h"
#include "platform/profile.h"
#include "platform/registry.h"

namespace app {

struct AppEnvironment {
  std::string program_path;
  std::string program_dir;       // with a trailing "/"
  Branding branding;
  std::string registry_key;      // CompanyReg, else string 8001
  std::string application_name;  // string 57344: the last part of the application key
  std::string display_name;      // PorgramName, else the application name (message-box captions)
  std::string settings_path;
  std::unique_ptr<platform::Registry> registry;
  std::unique_ptr<platform::Profile> profile;  // rooted at Software\<registry key>\<application name>
  AppSettings settings;
  VendorTable vendors;
};

// $XDG_CONFIG_HOME/<registry key>/<application name>.reg (~/.config when unset).
std::string DefaultSettingsPath(const std::string& registry_key, const std::string& application_name);

// Reads the branding file, fixes the registry root and opens the settings file.
AppEnvironment LoadAppEnvironment(const GlobalOptions& options);

// The first run's legacy import and Location, RunIndex (counted up to 11), the
// AppSettings, the vendor table and the default "VirtualPortView".
void LoadSettings(AppEnvironment& env);

// The process-wide environment (like the framework's application object); null
// until main() sets it.
AppEnvironment* CurrentEnvironment();
void SetCurrentEnvironment(AppEnvironment* env);

}  // namespace app
