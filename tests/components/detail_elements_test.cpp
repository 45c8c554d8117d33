/*
 * Tests three detail widgets by reading their labels. The metadata card is checked for its Spanish
 * defaults, label order, unformatted dates, and custom labels. A label-value row must let only the
 * value be selected by mouse. An app bar shows a back control only when asked for and the page can
 * go back, and clicking it pops the navigator.
 */
#include "components/custom_app_bar.h"
#include "components/detail_label_value.h"
#include "components/entity_metadata_card.h"
#include "components/icon_button.h"
#include "generated/l10n.h"
#include "utils/navigator.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Texts come in findChildren order, which the card test's exact list relies on.
QStringList texts(const QWidget &w) {
  QStringList out;
  for (const QLabel *l : w.findChildren<QLabel *>())
    out << l->text();
  return out;
}
} // namespace

TEST(EntityMetadataCard, DefaultLabelsDatesUnformattedAndNoTags) {
  S::load(AppLocale{"es", {}, std::nullopt});
  // Dates are given as strings and must appear exactly as given.
  EntityMetadataCard card({.isFavorite = false,
                           .tags = {},
                           .createdAt = "2024-03-01T10:15:30.123456",
                           .modifiedAt = "2024-03-02T11:00:00.000",
                           .modificationCount = 0});
  // Modified before created, the count as a number.
  EXPECT_EQ(texts(card), QStringList({"No favorito", "Etiquetas:", "Sin Etiquetas",
                                      "Modificado:", "2024-03-02T11:00:00.000",
                                      "Creado:", "2024-03-01T10:15:30.123456", "Modificaciones:", "0"}));
  // With no tags the card has no chips and shows the no-tags text instead.
  EXPECT_TRUE(card.tagChips().isEmpty());

  // The three custom labels replace the default ones, as "Veces:" below shows.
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
  EXPECT_EQ(tagged.noTagsText(), nullptr);
  EXPECT_TRUE(texts(tagged).contains("Veces:"));
  EXPECT_TRUE(texts(tagged).contains("12"));
}

TEST(DetailLabelValue, OnlyTheValueIsSelectable) {
  DetailLabelValue row("Usuario:", "ana");
  EXPECT_TRUE(row.valueWidget()->textInteractionFlags() & Qt::TextSelectableByMouse);
  EXPECT_FALSE(row.labelWidget()->textInteractionFlags() & Qt::TextSelectableByMouse);
}

TEST(CustomAppBar, BackControlOnlyWhenImpliedAndThePageCanGoBack) {
  // Animations are off because the test reads the depth right after the back click.
  Navigator::setAnimationsEnabled(false);
  Navigator nav;
  nav.resize(400, 800);
  nav.show();
  // A first page is pushed so that `page` is second and has somewhere to go back to.
  nav.push(new QWidget);
  auto *page = new QWidget;
  // Both bars are children of page. The first asks for a back control and has no actions; the
  // second has one action and no back control.
  auto *bar = new CustomAppBar("Etiquetas", {}, nullptr, true, true, page);
  auto *plain =
      new CustomAppBar("Detalle", {new IconButton(AppIcons::Icon::Delete, "x")}, nullptr, false, false, page);
  nav.push(page);
  QApplication::processEvents();
  EXPECT_EQ(bar->height(), 56);
  EXPECT_TRUE(bar->actions().isEmpty());
  EXPECT_TRUE(bar->findChildren<IconButton *>().size() == 1 && bar->backButton()->isVisible());
  EXPECT_EQ(plain->backButton(), nullptr);
  EXPECT_EQ(plain->actions().size(), 1);
  bar->backButton()->click();
  // The back click popped page, leaving only the first page.
  EXPECT_EQ(nav.depth(), 1);
}
