/*
 * Tests the building blocks of the detail pages: the metadata card, label-value rows, elided
 * labels, tag group tile lines and the back control of the app bar. The widgets are built directly
 * and laid out wherever size matters. They are read back through their accessors or through the
 * texts of their QLabel and SelectableText children, with cases for empty, long and very long
 * text.
 */
#include "core/i18n/l10n.h"
#include "core/i18n/own_texts.h"
#include "entry_views/entity_metadata_card.h"
#include "entry_views/tag_group_grid.h"
#include "ui/navigator.h"
#include "widgets/custom_app_bar.h"
#include "widgets/detail_label_value.h"
#include "widgets/elided_label.h"
#include "widgets/icon_button.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {
// Collects the texts of every QLabel and SelectableText below w in findChildren order, so a test
// can compare a card's whole reading order.
QStringList texts(const QWidget &w) {
  QStringList out;
  for (const QWidget *c : w.findChildren<QWidget *>()) {
    if (const auto *l = qobject_cast<const QLabel *>(c))
      out << l->text();
    else if (const auto *t = qobject_cast<const SelectableText *>(c))
      out << t->text();
  }
  return out;
}
} // namespace

TEST(EntityMetadataCard, DefaultLabelsDatesInTheirOneFormAndNoTags) {
  // Spanish texts, so the labels and the date form are fixed.
  S::load(AppLocale{"es", {}, std::nullopt});
  // The created time has microseconds and the modified time milliseconds; both are shown to the
  // minute in the same form.
  EntityMetadataCard card({.isFavorite = false,
                           .tags = {},
                           .createdAt = "2024-03-01T10:15:30.123456",
                           .modifiedAt = "2024-03-02T11:00:00.000",
                           .modificationCount = 0});
  // Modified before created, the dates in the form of every page, the count
  // as a number.
  EXPECT_EQ(texts(card), QStringList({"No favorito", "Etiquetas:", "Sin Etiquetas",
                                      "Modificado:", QString::fromUtf8("02 mar 2024, 11:00 a.\u00a0m."),
                                      "Creado:", QString::fromUtf8("01 mar 2024, 10:15 a.\u00a0m."),
                                      "Modificaciones:", "0"}));
  EXPECT_TRUE(card.tagChips().isEmpty());

  // Tags, the favorite flag and overriding labels, with dates that do not parse.
  EntityMetadataCard tagged({.isFavorite = true,
                             .tags = {"work", "infra"},
                             .createdAt = "c",
                             .modifiedAt = "m",
                             .modificationCount = 12,
                             .createdLabel = "Alta:",
                             .modifiedLabel = "Cambio:",
                             .modificationsLabel = "Veces:"});
  EXPECT_EQ(tagged.favoriteText()->text(), "Favorito");
  ASSERT_EQ(tagged.tagChips().size(), 2);
  EXPECT_EQ(tagged.tagChips()[1]->text(), "infra");
  // With tags present there is no no-tags text at all.
  EXPECT_EQ(tagged.noTagsText(), nullptr);
  EXPECT_TRUE(texts(tagged).contains("Veces:"));
  EXPECT_TRUE(texts(tagged).contains("12"));
  EXPECT_TRUE(texts(tagged).contains("c")) << "a text that is no date, as it is";
}

TEST(DetailLabelValue, OnlyTheValueIsSelectable) {
  DetailLabelValue row("Usuario:", "ana");
  EXPECT_TRUE(row.valueWidget()->textInteractionFlags() & Qt::TextSelectableByMouse);
  EXPECT_FALSE(row.labelWidget()->textInteractionFlags() & Qt::TextSelectableByMouse);
}

TEST(DetailLabelValue, AWordLongerThanTheRowWrapsAnywhereAndCopiesAsItIs) {
  struct Case {
    const char *name;
    QString value;
    int minLines; // at 200 px
  };
  // 44 bullets, the row of a masked value.
  const QString dots(44, QChar(0x2022));
  const Case cases[] = {
      {"short", "ana", 1},
      {"a row of mask dots", dots, 2},
      {"one long word", QString(120, 'k'), 3},
      {"words", QStringLiteral("uno dos tres cuatro cinco seis siete ocho nueve diez once doce"), 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QWidget holder;
    auto *column = new QVBoxLayout(&holder);
    column->setContentsMargins(0, 0, 0, 0);
    // Parented to holder through the layout, so it is deleted with holder on each pass of the
    // loop.
    auto *row = new DetailLabelValue("Valor:", c.value, &holder);
    column->addWidget(row);
    // Each case's minLines is measured at this 200 px width.
    holder.setFixedWidth(200);
    holder.show();
    QApplication::processEvents();
    SelectableText *value = row->valueWidget();
    EXPECT_LE(value->minimumSizeHint().width(), 200);
    EXPECT_LE(row->width(), 200);
    const int line = value->fontMetrics().lineSpacing();
    // One pixel of slack below the exact total of the lines.
    EXPECT_GE(value->height(), c.minLines * line - 1);
    EXPECT_EQ(value->text(), c.value) << "wrapping adds nothing to the text";
    // The selection also matches, so the break points exist only in the layout.
    value->selectAll();
    EXPECT_EQ(value->selectedText(), c.value);
  }
}

TEST(DetailLabelValue, OnlyAVeryLongWordMakesTextWrapAnywhere) {
  struct Case {
    const char *name;
    QString text;
    bool longWord;
  };
  // 256 characters is the longest word that still wraps at word boundaries, and 257 switches to
  // WrapAnywhere; long texts of short words, with or without newlines, never switch.
  const Case cases[] = {
      {"empty", "", false},
      {"sentences", QString("una nota normal ").repeated(2000), false},
      {"a long key", QString(256, 'k'), false},
      {"a longer one", QString(257, 'k'), true},
      {"a pasted megabyte", QString(1 << 20, 'p'), true},
      {"long lines of short words", QString("ab\n").repeated(100'000), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hasLongWord(c.text), c.longWord);
    EXPECT_EQ(wrapModeFor(c.text),
              c.longWord ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
  }
}

TEST(ElidedLabel, ShrinksWithItsRowAndKeepsTheWholeTextAsTooltipAndName) {
  struct Case {
    const char *name;
    QString text;
    int width;
    bool elided;
  };
  const Case cases[] = {
      {"fits", "work", 200, false},
      {"long", QString(300, 'w'), 200, true},
      {"huge", QString(100'000, 'w'), 200, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ElidedLabel label(c.text);
    // Sized to the case width at its natural height, so elision depends only on the width.
    label.resize(c.width, label.sizeHint().height());
    // A small minimum lets the row shrink the label instead of growing.
    EXPECT_LE(label.minimumSizeHint().width(), 60) << "a few characters' worth";
    EXPECT_EQ(label.isElided(), c.elided);
    // The shown text never exceeds the width, and the ellipsis marks only elided text.
    EXPECT_LE(label.fontMetrics().horizontalAdvance(label.shownText()), c.width);
    EXPECT_EQ(label.shownText().endsWith(QChar(0x2026)), c.elided);
    // The text, tooltip and accessible name keep the whole text even while it is shown elided.
    EXPECT_EQ(label.text(), c.text);
    EXPECT_EQ(label.toolTip(), c.text);
    EXPECT_EQ(label.accessibleName(), c.text);
  }
}

TEST(TagGroupGrid, ATileWritesItsNameOnTwoLinesAtMostAndElidesTheRest) {
  // The test measures with a 13 px bold font and passes that same font to groupTileLines.
  QFont font;
  font.setPixelSize(13);
  font.setBold(true);
  const QFontMetrics fm(font);
  struct Case {
    const char *name;
    QString text;
    QStringList lines; // empty: only checked for width and the ellipsis
    bool elided;
  };
  const Case cases[] = {
      {"short", "work", {"work"}, false},
      {"two words on two lines", "trabajo personal", {"trabajo", "personal"}, false},
      {"one long word", QString(400, 'w'), {}, true},
      {"a huge name", QString(100'000, 'w'), {}, true},
  };
  // 4 px wider than "personal", so each word of "trabajo personal" fits on a line of its own but
  // the two words together do not.
  const int width = fm.horizontalAdvance("personal") + 4;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QStringList lines = groupTileLines(c.text, font, width);
    if (!c.lines.isEmpty()) {
      EXPECT_EQ(lines, c.lines);
    }
    // Even a huge name gives one or two lines.
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_LE(lines.size(), 2);
    for (const QString &line : lines)
      EXPECT_LE(fm.horizontalAdvance(line), width) << "never cut at both ends";
    EXPECT_EQ(lines.last().endsWith(QChar(0x2026)), c.elided);
    if (c.elided) {
      // An elided name is cut only at its end, so the first line is a prefix of the name.
      EXPECT_TRUE(c.text.startsWith(lines.first())) << "the name starts where it starts";
    }
  }
}

TEST(CustomAppBar, BackControlOnlyWhenImpliedAndThePageCanGoBack) {
  Navigator::setAnimationsEnabled(false);
  Navigator nav;
  nav.resize(400, 800);
  nav.show();
  // A page underneath, so the bar's page has somewhere to go back to.
  nav.push(new QWidget);
  auto *page = new QWidget;
  auto *bar = new CustomAppBar("Etiquetas", {}, nullptr, true, true, page);
  auto *plain =
      new CustomAppBar("Detalle", {new IconButton(AppIcons::Icon::Delete, "x")}, nullptr, false, false, page);
  nav.push(page);
  QApplication::processEvents();
  EXPECT_EQ(bar->height(), 56);
  EXPECT_TRUE(bar->actions().isEmpty());
  // The only icon button on the first bar is its back button.
  EXPECT_TRUE(bar->findChildren<IconButton *>().size() == 1 && bar->backButton()->isVisible());
  // The second bar has no back control and keeps its one action.
  EXPECT_EQ(plain->backButton(), nullptr);
  EXPECT_EQ(plain->actions().size(), 1);
  EXPECT_EQ(bar->backButton()->accessibleName(), OwnTexts::of().atras());
  EXPECT_EQ(bar->backButton()->toolTip(), OwnTexts::of().atras());
  // A page that asks first gets the press instead of being closed.
  int asked = 0;
  bar->setOnBack([&] { ++asked; });
  bar->backButton()->click();
  EXPECT_EQ(asked, 1);
  // The handler took the press and the page stayed, so the depth is still 2.
  EXPECT_EQ(nav.depth(), 2);
  // An empty handler restores the default, which pops the page.
  bar->setOnBack({});
  bar->backButton()->click();
  EXPECT_EQ(nav.depth(), 1);
}
