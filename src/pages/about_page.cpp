/*
 * Builds the about page as a column of named list rows, filled from the About values that are read
 * once from the settings. The rows are kept by name in rows_, where the constructor and
 * retranslate look them up. Four of the rows can be clicked, and they lead to launchUrl or
 * launchEmail. Both hand the address to the injected opener and show a snack bar when it declines
 * or throws. retranslate runs on every language change and resets only the titles; the subtitles
 * keep the values read at construction.
 */
#include "pages/about_page.h"

#include "core/i18n/l10n.h"
#include "core/i18n/own_texts.h"
#include "ui/app_style.h"
#include "ui/snack_bar.h"
#include "ui/user_error.h"
#include "widgets/custom_app_bar.h"
#include "widgets/list_tile.h"
#include "widgets/page_scaffold.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

QUrl httpsOf(const QString &hostAndPath) {
  return QUrl(QStringLiteral("https://") + hostAndPath);
}

QFrame *divider(QWidget *parent) {
  auto *line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  return line;
}

// The code icon under the closing phrase.
class CodeMark : public QWidget {
public:
  explicit CodeMark(QWidget *parent) : QWidget(parent) { setFixedSize(32, 32); }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    AppIcons::paint(p, AppIcons::Icon::Code, QRectF(rect()), AppTheme::current().accentMark);
  }
};
} // namespace

AboutPage::AboutPage(LinkOpener::Opener opener, QWidget *parent)
    : QWidget(parent), about_(AppSettings::about()), opener_(std::move(opener)) {
  setObjectName("aboutPage");
  const PageScaffold scaffold = buildPageScaffold(this);
  appBar_ = scaffold.appBar;
  QWidget *body = scaffold.body;
  column_ = new QVBoxLayout(body);
  column_->setContentsMargins(0, 8, 0, 24);
  column_->setSpacing(0);

  // The names used here are the keys that the constructor and retranslate look up later. A name
  // missing from rows_ gives a null tile there.
  addRow("version", AppIcons::Icon::Verified, about_.version);
  addRow("developer", AppIcons::Icon::Person, about_.developerName);
  connect(addRow("email", AppIcons::Icon::Email, about_.contactEmail), &QAbstractButton::clicked, this,
          &AboutPage::launchEmail);
  connect(addRow("profile", AppIcons::Icon::Bug, about_.profileUrl), &QAbstractButton::clicked, this,
          [this] { launchUrl(QUrl(about_.profileUrl)); });
  column_->addWidget(divider(body));
  connect(addRow("website", AppIcons::Icon::Language, about_.website), &QAbstractButton::clicked, this,
          [this] { launchUrl(httpsOf(about_.website)); });
  connect(addRow("sync", AppIcons::Icon::CloudSync, about_.relayPage), &QAbstractButton::clicked, this,
          [this] { launchUrl(httpsOf(about_.relayPage)); });
  column_->addWidget(divider(body));
  column_->addSpacing(20);
  phrase_ = new QLabel(body);
  phrase_->setObjectName("aboutFinalPhrase");
  phrase_->setTextFormat(Qt::PlainText);
  phrase_->setAlignment(Qt::AlignHCenter);
  AppTheme::setTextRole(phrase_, TextRole::bodyLarge);
  phrase_->setStyleSheet(QStringLiteral("font-style: italic;"));
  column_->addWidget(phrase_);
  column_->addSpacing(12);
  column_->addWidget(new CodeMark(body), 0, Qt::AlignHCenter);
  column_->addStretch(1);

  // Only these four rows respond to clicks; version and developer stay plain text.
  for (const char *name : {"email", "profile", "website", "sync"})
    rows_.value(name)->setClickable(true);
  retranslate();
  connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, this, &AboutPage::retranslate);
}

// The tile is parented to the body widget that owns the column. Reusing a name replaces the hash
// entry, but the older tile stays in the column.
ListTile *AboutPage::addRow(const QString &name, AppIcons::Icon icon, const QString &subtitle) {
  auto *tile = new ListTile(icon, column_->parentWidget());
  tile->setObjectName(QStringLiteral("about_") + name);
  tile->setSubtitle(subtitle);
  rows_.insert(name, tile);
  column_->addWidget(tile);
  return tile;
}

ListTile *AboutPage::row(const QString &name) const {
  return rows_.value(name);
}

// The profile title comes from the settings and the website and sync titles are fixed English
// text, so only the other titles and the phrase follow the language.
void AboutPage::retranslate() {
  const S &s = S::of();
  appBar_->setTitle(s.aboutTitle());
  rows_.value("version")->setTitle(s.aboutVersion());
  rows_.value("developer")->setTitle(s.aboutDeveloper());
  rows_.value("email")->setTitle(s.aboutEmailContact());
  rows_.value("profile")->setTitle(about_.hostingName);
  rows_.value("website")->setTitle(QStringLiteral("Website"));
  rows_.value("sync")->setTitle(QStringLiteral("Sync API"));
  phrase_->setText(s.aboutFinalPhrase());
}

void AboutPage::launchUrl(const QUrl &url) {
  // The opener's call can return after the page is gone. The guarded pointer is null by then, so
  // no message is shown.
  QPointer<AboutPage> self(this);
  try {
    // A null opener counts as not opened. A false result shows the message followed by the
    // address.
    const bool opened = opener_ && opener_(url);
    if (!opened && self)
      SnackBar::show(OwnTexts::of().noSePuedeAbrir() + url.toString());
  } catch (const std::exception &e) {
    if (self)
      SnackBar::show(QStringLiteral("Error: ") + userErrorText(e));
  }
}

void AboutPage::launchEmail() {
  // Builds an address of the form mailto:<contact address>, with no subject or body.
  QUrl url;
  url.setScheme(QStringLiteral("mailto"));
  url.setPath(about_.contactEmail);
  QPointer<AboutPage> self(this);
  try {
    const bool opened = opener_ && opener_(url);
    if (!opened && self)
      SnackBar::show(OwnTexts::of().sinClienteEmail());
  } catch (const std::exception &e) {
    if (self)
      SnackBar::show(QStringLiteral("Error: ") + userErrorText(e));
  }
}
