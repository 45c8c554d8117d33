#pragma once

#include <QString>

// A stored date as every page shows it, in the interface language: "17 dic
// 2026, 10:27 a. m." / "17 Dec 2026, 10:27 AM" (the language's month names
// and its own day-period marker). A text that does not read as a date comes
// back unchanged; the stored text itself never changes.
QString shownDateTime(const QString &text);
// The same with the seconds, for two times within the same minute.
QString shownDateTimeWithSeconds(const QString &text);
// The date alone in the same form ("31 dic 2026"): a token's expiry.
QString shownDate(const QString &text);
