/*
 * Tests three startup helpers. One compares version strings of the toolkit at run time and at
 * build time. One maps help contexts to pages and builds help file URLs. One normalizes static
 * link targets and opens them when the link is clicked.
 */
#include <gtest/gtest.h>

#include "app/help.h"
#include "app/toolkit_check.h"
#include "uiext/static_link.h"

#include <QApplication>
#include <QMouseEvent>

namespace app {
namespace {

// A runtime older than the build fails. A runtime that cannot be read, such as "", "garbage" or
// "6.4.2-beta", passes.
TEST(ToolkitCheck, OlderRuntimeFailsAndUnreadableVersionsPass) {
  struct Case {
    const char* runtime;
    const char* built;
    bool ok;
  } cases[] = {
      {"6.4.2", "6.4.2", true}, {"6.5.0", "6.4.2", true}, {"7.0", "6.4.2", true},
      {"6.4.1", "6.4.2", false}, {"6.3.9", "6.4.0", false}, {"5.15.2", "6.4.2", false},
      {"", "6.4.2", true},        {"garbage", "6.4.2", true}, {"6.4.2-beta", "6.4.2", true},
  };
  for (const auto& c : cases) EXPECT_EQ(ToolkitVersionSufficient(c.runtime, c.built), c.ok) << c.runtime;
}

TEST(Help, ContextsAbove100OpenContext5) {
  struct Case {
    int asked, opened;
  } cases[] = {{0, 0}, {24, 24}, {100, 100}, {101, 5}, {0x20000 + 57664, 5}};
  for (const auto& c : cases) EXPECT_EQ(EffectiveHelpContext(c.asked), c.opened) << c.asked;
  EXPECT_EQ(HelpPageUrl("/opt/corvane/", 24).toString(), "file:///opt/corvane/help/index.html#context-24");
  // The contents context gives the index page with no fragment.
  EXPECT_EQ(HelpPageUrl("/opt/corvane/", kHelpContentsContext).toString(), "file:///opt/corvane/help/index.html");
}

TEST(StaticLink, NavigatesToTheNormalizedLink) {
  struct Case {
    const char* link;
    const char* url;
  } cases[] = {{"www.example.com", "http://www.example.com"},
               {"https://example.com/x", "https://example.com/x"},
               {"mailto:support@example.com", "mailto:support@example.com"}};
  for (const auto& c : cases) EXPECT_EQ(CStaticLink::NormalizedUrl(c.link).toString().toStdString(), c.url);
  CStaticLink link;
  QUrl opened;
  // The opener replaces the real URL opening, so the test only captures the URL.
  link.SetOpener([&](const QUrl& url) { opened = url; return true; });
  link.SetLink("www.example.com");
  link.resize(100, 20);
  // The link acts on a left-button release at a point inside its 100 by 20 area.
  QMouseEvent press(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&link, &press);
  EXPECT_EQ(opened.toString().toStdString(), "http://www.example.com");
}

}  // namespace
}  // namespace app
