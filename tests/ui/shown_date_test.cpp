/*
 * Tests the single date format used on every page, in Spanish and English. Each stored ISO-like
 * text is reformatted as day, abbreviated month, year and 12-hour time. Spanish uses "a. m." and
 * "p. m." with a non-breaking space. Text that does not parse as a valid date is returned
 * unchanged, including month 13, February 30 and empty text.
 */
#include "core/i18n/l10n.h"
#include "ui/shown_date.h"

#include <gtest/gtest.h>

// The one form of every page's dates, in both languages; a text that does
// not read as a date is shown as it is.
TEST(ShownDate, OneFormInBothLanguagesAndOtherTextsUnchanged) {
  const struct {
    const char *language, *stored, *dateTime, *date;
  } cases[] = {
      {"es", "2026-12-17T10:27:00.000", "17 dic 2026, 10:27 a.\u00a0m.", "17 dic 2026"},
      {"en", "2026-12-17T10:27:00.000", "17 Dec 2026, 10:27 AM", "17 Dec 2026"},
      {"es", "2024-03-05T14:07:00.123456", "05 mar 2024, 02:07 p.\u00a0m.", "05 mar 2024"},
      {"en", "2024-03-05T00:30", "05 Mar 2024, 12:30 AM", "05 Mar 2024"},
      {"es", "2026-12-31T00:00:00.000", "31 dic 2026, 12:00 a.\u00a0m.", "31 dic 2026"},
      {"en", "2026-12-31", "31 Dec 2026, 12:00 AM", "31 Dec 2026"},
      {"es", "2024-03-05 09:05:59", "05 mar 2024, 09:05 a.\u00a0m.", "05 mar 2024"},
      // Not dates: unchanged.
      {"es", "5 de marzo", "5 de marzo", "5 de marzo"},
      {"en", "", "", ""},
      {"en", "---", "---", "---"},
      {"es", "2024-13-05T10:00:00", "2024-13-05T10:00:00", "2024-13-05T10:00:00"},
      {"en", "2024-02-30", "2024-02-30", "2024-02-30"},
      {"es", "(no se puede leer)", "(no se puede leer)", "(no se puede leer)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.stored);
    // The cases alternate languages, so the language is loaded before each one.
    S::load(AppLocale{c.language, {}, std::nullopt});
    EXPECT_EQ(shownDateTime(c.stored).toStdString(), c.dateTime);
    EXPECT_EQ(shownDate(c.stored).toStdString(), c.date);
  }
  S::load(AppLocale{"en", {}, std::nullopt});
  // The fractional part is dropped and not rounded: 09.500 shows as 09.
  EXPECT_EQ(shownDateTimeWithSeconds("2024-03-05T14:07:09.500").toStdString(), "05 Mar 2024, 02:07:09 PM");
  // The language is set back to Spanish after the English-only check.
  S::load(AppLocale{"es", {}, std::nullopt});
}
