#include "ui/shown_date.h"

#include "core/util/local_time.h"

#include <QLocale>

namespace {

// "Ap": the day-period marker as the language writes it ("a. m.", "AM"),
// the same case everywhere.
QString shownAs(const QString &text, const QString &pattern) {
  const QDateTime at = localDateTime(text.toStdString());
  if (!at.isValid())
    return text;
  const QString out = QLocale().toString(at, pattern);
  return out.isEmpty() ? text : out;
}

} // namespace

QString shownDateTime(const QString &text) {
  return shownAs(text, QStringLiteral("dd MMM yyyy, hh:mm Ap"));
}

QString shownDateTimeWithSeconds(const QString &text) {
  return shownAs(text, QStringLiteral("dd MMM yyyy, hh:mm:ss Ap"));
}

QString shownDate(const QString &text) {
  return shownAs(text, QStringLiteral("dd MMM yyyy"));
}
