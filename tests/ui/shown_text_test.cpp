/*
 * Tests how stored text is made fit to show and to speak. `shownText` replaces bidi control
 * characters with their [U+XXXX] code. It wraps text containing right-to-left letters in FSI…PDI,
 * so the field cannot reorder what surrounds it. `accessibleText` also writes tabs, line breaks,
 * zero-width characters and the soft hyphen as codes, but adds no isolate.
 */
#include "ui/shown_text.h"

#include <gtest/gtest.h>

TEST(ShownText, DirectionControlsBecomeVisibleAndRightToLeftFieldsAreIsolated) {
  const QChar fsi(0x2068), pdi(0x2069);
  struct Case {
    QString stored, shown;
  };
  const Case cases[] = {
      {"admin", "admin"},
      {QString(QChar(0x202E)) + "nimda", "[U+202E]nimda"},
      {QString("a") + QChar(0x2066) + "b" + QChar(0x2069), "a[U+2066]b[U+2069]"},
      {QString(QChar(0x200F)) + QChar(0x061C) + QChar(0x202A), "[U+200F][U+061C][U+202A]"},
      {QString::fromUtf8("ñandú 日本"), QString::fromUtf8("ñandú 日本")},
      {QString::fromUtf8("שלום 1"), fsi + QString::fromUtf8("שלום 1") + pdi},
      {QString(QChar(0x202B)) + QString::fromUtf8("سلام"),
       QString(fsi) + "[U+202B]" + QString::fromUtf8("سلام") + pdi},
      {"", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(shownText(c.stored), c.shown) << c.shown.toStdString();
  // Across U+2000–U+20FF, a single character grows under `withVisibleControls` exactly when
  // `isBidiControl` calls it a bidi control.
  for (char16_t ch = 0x2000; ch < 0x2100; ++ch)
    EXPECT_EQ(withVisibleControls(QString(QChar(ch))).size() > 1, isBidiControl(ch)) << int(ch);
}

TEST(ShownText, AccessibleTextShowsEveryInvisibleCharacter) {
  struct Case {
    QString stored, spoken;
  };
  const Case cases[] = {
      {"a\tb", "a[U+0009]b"},
      {"a\nb\r", "a[U+000A]b[U+000D]"},
      {"\a\x1B[0m", "[U+0007][U+001B][0m"},
      {QString("a") + QChar(0x7F) + QChar(0x85), "a[U+007F][U+0085]"},
      {QString("ad") + QChar(0x200B) + "min", "ad[U+200B]min"},
      {QString("a") + QChar(0x200C) + QChar(0x200D) + QChar(0x2060) + QChar(0xFEFF) + QChar(0x00AD),
       "a[U+200C][U+200D][U+2060][U+FEFF][U+00AD]"},
      {QString("a") + QChar(0x2028) + QChar(0x2029), "a[U+2028][U+2029]"},
      {QString(QChar(0x202E)) + "nimda", "[U+202E]nimda"},
      {QString::fromUtf8("ñandú 日本 שלום"), QString::fromUtf8("ñandú 日本 שלום")}, // no isolate
      {"", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(accessibleText(c.stored), c.spoken) << c.spoken.toStdString();
  // What is drawn keeps its tabs and line breaks; only bidi controls change.
  EXPECT_EQ(shownText("a\tb\nc"), "a\tb\nc");
  // Every bidi control below U+3000 must also count as invisible.
  for (char16_t ch = 0; ch < 0x3000; ++ch) {
    if (isBidiControl(ch)) {
      EXPECT_TRUE(isInvisibleControl(ch)) << int(ch);
    }
  }
}
