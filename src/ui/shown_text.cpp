/*
 * Turns stored text into text that is safe to show. withVisibleControls spells chosen control
 * characters out as [U+XXXX], isolated wraps text holding right-to-left characters in an isolate,
 * and shownText escapes first, then isolates.
 */
#include "ui/shown_text.h"

bool isBidiControl(char16_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

bool isInvisibleControl(char16_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x00AD || c == 0x180E || (c >= 0x200B && c <= 0x200D) ||
         c == 0x2028 || c == 0x2029 || (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF || isBidiControl(c);
}

QString withVisibleControls(const QString &text, VisibleControls which) {
  const auto escaped = [which](char16_t c) {
    return which == VisibleControls::All ? isInvisibleControl(c) : isBidiControl(c);
  };
  qsizetype first = 0;
  while (first < text.size() && !escaped(text[first].unicode()))
    ++first;
  // Nothing to escape: the text comes back as it is, with no new copy made.
  if (first == text.size())
    return text;
  // Made at its full size at once: a growing text would leave parts of a
  // secret behind in the memory it outgrew.
  qsizetype escapes = 0;
  for (qsizetype i = first; i < text.size(); ++i)
    escapes += escaped(text[i].unicode()) ? 1 : 0;
  QString out;
  // Each escape turns one character into the eight of "[U+202E]", so a 3-character text with one
  // escape reserves 10.
  out.reserve(text.size() + escapes * 7);
  out += QStringView(text).left(first);
  for (qsizetype i = first; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (escaped(c))
      out += QStringLiteral("[U+%1]").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    else
      out += text[i];
  }
  return out;
}

QString accessibleText(const QString &text) {
  return withVisibleControls(text, VisibleControls::All);
}

QString isolated(const QString &text) {
  for (QChar c : text) {
    const QChar::Direction d = c.direction();
    // A strong right-to-left letter or an Arabic digit. The first one found is enough to add
    // U+2068 (first strong isolate) and U+2069 (pop directional isolate).
    if (d == QChar::DirR || d == QChar::DirAL || d == QChar::DirAN) {
      QString out;
      out.reserve(text.size() + 2);
      out += QChar(0x2068);
      out += text;
      out += QChar(0x2069);
      return out;
    }
  }
  return text;
}

QString shownText(const QString &text) {
  return isolated(withVisibleControls(text));
}
