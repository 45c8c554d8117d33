/*
 * Checks the about page's rows and how its link rows use the opener it is given. The fixture
 * starts the page with an opener that records each URL and then either returns the opens flag or
 * throws when throwing is set, so one fixture covers an opened link, a refusal and an exception.
 * Rows are found by key, and each tap dismisses the snack bar first so the message read is that
 * tap's own.
 */
#include "core/i18n/l10n.h"
#include "pages/about_page.h"
#include "support/app_fixture.h"
#include "widgets/list_tile.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

class AboutPageTest : public AppFixture {
protected:
  void SetUp() override {
    AppFixture::SetUp();
    S::load(AppLocale{"es", {}, std::nullopt});
    start([this] {
      // The opener's return value tells the page whether the URL opened; a throw is a separate
      // failure path.
      return new AboutPage([this](const QUrl &url) {
        opened.push_back(url);
        if (throwing)
          throw std::runtime_error("boom");
        return opens;
      });
    });
    page = top<AboutPage>();
  }
  void tap(const QString &row) {
    SnackBar::instance()->dismiss();
    QTest::mouseClick(page->row(row), Qt::LeftButton);
  }

  AboutPage *page = nullptr;
  std::vector<QUrl> opened;
  bool opens = true;
  bool throwing = false;
};

TEST_F(AboutPageTest, ShowsTheVersionAndTheMakersValues) {
  // The version and maker values come from the settings' about block; rows show them under locale
  // titles, while the website and sync titles stay fixed.
  const AppSettings::About &v = page->values();
  EXPECT_EQ(v.version, "0.9.2");
  EXPECT_FALSE(v.developerName.isEmpty());
  EXPECT_EQ(page->row("version")->titleLabel()->text(), S::of().aboutVersion());
  EXPECT_EQ(page->row("version")->subtitleLabel()->text(), "0.9.2");
  EXPECT_EQ(page->row("developer")->subtitleLabel()->text(), v.developerName);
  EXPECT_EQ(page->row("profile")->titleLabel()->text(), v.hostingName);
  EXPECT_EQ(page->row("website")->titleLabel()->text(), "Website");
  EXPECT_EQ(page->row("sync")->titleLabel()->text(), "Sync API");
  // Switching locale relabels rows already shown; Spanish is loaded again afterwards.
  S::load(AppLocale{"en", {}, std::nullopt});
  EXPECT_EQ(page->row("developer")->titleLabel()->text(), "Developer");
  S::load(AppLocale{"es", {}, std::nullopt});
}

TEST_F(AboutPageTest, LinksGoToTheOpener) {
  const AppSettings::About &v = page->values();
  tap("version");
  tap("developer");
  EXPECT_TRUE(opened.empty()) << "plain rows open nothing";
  // Of the six rows tapped, only email, profile, website and sync call the opener, in tap order.
  tap("email");
  tap("profile");
  tap("website");
  tap("sync");
  ASSERT_EQ(opened.size(), 4u);
  // Email becomes a mailto URL whose path is the address; the website and relay page get an https
  // prefix.
  EXPECT_EQ(opened[0].scheme(), "mailto");
  EXPECT_EQ(opened[0].path(), v.contactEmail);
  EXPECT_EQ(opened[1], QUrl(v.profileUrl));
  EXPECT_EQ(opened[2], QUrl("https://" + v.website));
  EXPECT_EQ(opened[3], QUrl("https://" + v.relayPage));
  EXPECT_EQ(message(), "");
  // Enter on a focused link row opens it too.
  page->row("website")->setFocus();
  QTest::keyClick(page->row("website"), Qt::Key_Return);
  EXPECT_EQ(opened.size(), 5u);
}

TEST_F(AboutPageTest, FailuresSaySo) {
  const AppSettings::About &v = page->values();
  opens = false;
  tap("website");
  // A refusal names the URL for a web link but gives a fixed text for email; an exception gives
  // "Error: " and its message for any row.
  EXPECT_EQ(message(), "No se puede abrir: https://" + v.website);
  tap("email");
  EXPECT_EQ(message(), "No se puede abrir cliente de email");
  throwing = true;
  tap("profile");
  EXPECT_EQ(message(), "Error: boom");
  tap("email");
  EXPECT_EQ(message(), "Error: boom");
}

} // namespace
