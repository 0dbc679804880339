/*
 * Checks that the about dialog takes its title, program and company labels, link and picture from
 * the environment's display name and branding. Without branding the picture stays empty and the
 * link is hidden.
 */
#include "app/about_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>

#include "uiext/static_link.h"

namespace app {
namespace {

TEST(AboutDialog, ShowsTheBrandingNamesPictureAndLink) {
  AppEnvironment env;
  env.display_name = "Serial Hub";
  env.branding.company_name = "Acme";
  env.branding.company_http = "www.acme.example";
  env.branding.company_bmp = CORVANE_ABOUT_PICTURE;
  AboutDialog about(env, nullptr);
  EXPECT_EQ(about.windowTitle().toStdString(), "About Serial Hub");
  EXPECT_EQ(about.program()->text().toStdString(), "Serial Hub");
  EXPECT_EQ(about.company()->text().toStdString(), "Acme");
  EXPECT_EQ(about.link()->text().toStdString(), "www.acme.example");
  EXPECT_EQ(about.link()->url().toString().toStdString(), "http://www.acme.example");
  EXPECT_FALSE(about.picture()->pixmap().isNull());
}

TEST(AboutDialog, WithoutBrandingThereIsNoPictureAndNoLink) {
  AppEnvironment env;
  env.display_name = "Corvane";
  AboutDialog about(env, nullptr);
  EXPECT_TRUE(about.picture()->pixmap().isNull());
  EXPECT_TRUE(about.link()->isHidden());
}

}  // namespace
}  // namespace app
