/*
 * Reads the branding file's "General" section through the private-profile reader into a Branding,
 * and joins two of its names into the main window's title.
 */
#include "app/branding.h"

#include "platform/ini.h"

namespace app {
namespace {

constexpr char kSection[] = "General";
constexpr size_t kValueBuffer = 256;

}  // namespace

Branding LoadBranding(const std::string& program_dir) {
  const std::string file = program_dir + kBrandingFileName;
  auto read = [&](const char* key) { return platform::GetPrivateProfileString(kSection, key, "", kValueBuffer, file); };
  Branding b;
  b.program_name = read("PorgramName");
  b.company_name = read("CompanyName");
  b.support_email = read("SupportEmail");
  b.company_http = read("CompanyHttp");
  b.company_avi = read("CompanyAvi");
  b.company_bmp = read("CompanyBmp");
  b.company_reg = read("CompanyReg");
  // Only the two media names are resolved against the program directory. An empty value stays
  // empty rather than becoming the bare directory.
  if (!b.company_avi.empty()) b.company_avi = program_dir + b.company_avi;
  if (!b.company_bmp.empty()) b.company_bmp = program_dir + b.company_bmp;
  return b;
}

std::string MainWindowTitle(const Branding& branding) {
  return branding.program_name + " - " + branding.company_name;
}

}  // namespace app
