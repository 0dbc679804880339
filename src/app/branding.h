#pragma once
// The branding file "ZivAde.ini" in the program's directory: names, links and
// the registry key that a reseller may change without rebuilding.

#include <string>

namespace app {

inline constexpr char kBrandingFileName[] = "ZivAde.ini";

struct Branding {
  std::string program_name;  // key "PorgramName" (spelled so)
  std::string company_name;
  std::string support_email;
  std::string company_http;
  std::string company_avi;   // made absolute when non-empty
  std::string company_bmp;   // made absolute when non-empty
  std::string company_reg;   // registry key of the settings
};

// Reads section "General" of the branding file in `program_dir` (which ends in
// "/"). Missing file or keys give empty strings; each value is cut to 255
// characters as the 256-byte buffers of the readers do.
Branding LoadBranding(const std::string& program_dir);

// "<program name> - <company name>": the main window's title, also the name by
// which a second instance finds the first.
std::string MainWindowTitle(const Branding& branding);

}  // namespace app
