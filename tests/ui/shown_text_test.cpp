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
  for (char16_t ch = 0x2000; ch < 0x2100; ++ch)
    EXPECT_EQ(withVisibleControls(QString(QChar(ch))).size() > 1, isBidiControl(ch)) << int(ch);
}
