// The token form's expiry picker: its month and year readable on their bar,
// and its names in the interface language.
#include "core/i18n/l10n.h"
#include "core/session/preferences.h"
#include "entry_views/entry_form.h"
#include "pages/add_edit_page.h"
#include "support/app_fixture.h"
#include "ui/app_style.h"
#include "widgets/app_dialog.h"

#include <QCalendarWidget>
#include <QImage>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <set>

namespace {

// Each test changes preferences before opening the picker. TearDown clears them and restores the
// Spanish texts and the light theme with the first case's accent, so later tests start from the
// same settings.
class DatePickerTest : public AppFixture {
protected:
  void TearDown() override {
    AppFixture::TearDown();
    Preferences::clear();
    S::load(AppLocale{"es", {}, std::nullopt});
    AppTheme::apply(AppTheme::lightTheme(QColor::fromRgba(0xFF76ABAE)));
  }
  // Starts the app on the token add page, opens its date picker and lets events run so the dialog
  // is built. Returns null when the top page is not an AddEditPage.
  QCalendarWidget *openPicker() {
    start([] { return new AddEditPage(EntryKind::Token, std::nullopt); });
    auto *page = top<AddEditPage>();
    if (!page)
      return nullptr;
    AppDialog *dialog = page->form()->openDatePicker();
    QApplication::processEvents();
    return dialog->findChild<QCalendarWidget *>();
  }
};

// Pixels of `button` that stand out from the bar behind it.
int standingOut(QWidget *button, const QColor &bar) {
  // Counts pixels whose contrast ratio against the bar colour is at least 3.0; the month and year
  // text must supply more than 10 such pixels.
  const QImage image = button->grab().toImage();
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (AppTheme::contrastRatio(image.pixelColor(x, y), bar) >= 3.0)
        ++count;
  return count;
}

std::set<QString> shownDayNames(QCalendarWidget *calendar) {
  // Row 0 of the calendar's table model holds the weekday header names.
  auto *days = calendar->findChild<QTableView *>();
  std::set<QString> names;
  for (int col = 0; col < days->model()->columnCount(); ++col)
    names.insert(days->model()->index(0, col).data().toString());
  return names;
}

std::set<QString> dayNames(const QLocale &locale) {
  std::set<QString> names;
  // QLocale numbers days 1 to 7 from Monday to Sunday, giving the seven short names.
  for (int d = 1; d <= 7; ++d)
    names.insert(locale.dayName(d, QLocale::ShortFormat));
  return names;
}

} // namespace

TEST_F(DatePickerTest, MonthAndYearAreReadableAndInTheInterfaceLanguage) {
  struct Case {
    const char *language;
    bool dark;
    quint32 accent;
  };
  // The cases are Spanish light, Spanish dark and English light, each with its own accent.
  const Case cases[] = {{"es", false, 0xFF76ABAE}, {"es", true, 0xFFFFD54F}, {"en", false, 0xFFBA68C8}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.language) + (c.dark ? " dark" : " light"));
    Preferences::setString("locale", c.language);
    const QColor accent = QColor::fromRgba(c.accent);
    Preferences::setString("theme_mode", c.dark ? "oscuro" : "claro");
    // The accent is stored as its integer ARGB value.
    Preferences::setInt("accent_color", static_cast<qint64>(c.accent));
    QCalendarWidget *calendar = openPicker();
    ASSERT_TRUE(calendar);
    // Confirms that the theme picked up the stored accent before pixels are compared against it.
    ASSERT_EQ(AppTheme::current().primary, accent);
    const QLocale language{QString::fromLatin1(c.language)};
    // These are the object names Qt's calendar widget gives its month and year buttons.
    auto *month = calendar->findChild<QToolButton *>("qt_calendar_monthbutton");
    auto *year = calendar->findChild<QToolButton *>("qt_calendar_yearbutton");
    ASSERT_TRUE(month && year);
    EXPECT_EQ(month->text(), language.standaloneMonthName(calendar->monthShown()));
    EXPECT_EQ(year->text(), QString::number(calendar->yearShown()));
    for (QToolButton *b : {month, year})
      EXPECT_GT(standingOut(b, accent), 10) << b->objectName().toStdString() << " shows its text";
    // The names are compared as sets, so the week's first day does not matter.
    EXPECT_EQ(shownDayNames(calendar), dayNames(language));
  }
}
