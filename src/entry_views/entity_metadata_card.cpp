/*
 * Builds a read-only card of an entry's metadata in a fixed top-to-bottom order. First comes a
 * favourite row with a painted star and its label. Then a tags heading, followed by either a
 * no-tags text or wrapping chips. Last come the modified, created and modification-count rows.
 * Every widget is made once in the constructor. The labels kept in members are the ones the
 * accessors hand out.
 */
#include "entry_views/entity_metadata_card.h"

#include "core/i18n/l10n.h"
#include "ui/app_style.h"
#include "ui/shown_date.h"
#include "ui/shown_text.h"
#include "widgets/app_icons.h"
#include "widgets/detail_label_value.h"
#include "widgets/elided_label.h"
#include "widgets/flow_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {
// A fixed 22×22 star, painted filled or outlined by the flag given at construction. Its colour is
// the theme's accent colour, read anew at each paint.
class StarMark : public QWidget {
public:
  StarMark(bool filled, QWidget *parent) : QWidget(parent), filled_(filled) { setFixedSize(22, 22); }

protected:
  void paintEvent(QPaintEvent *) override {
    const ThemeData &th = AppTheme::current();
    QPainter p(this);
    AppIcons::paint(p, filled_ ? AppIcons::Icon::Star : AppIcons::Icon::StarOutline, QRectF(rect()),
                    th.accentMark);
  }

private:
  bool filled_;
};
} // namespace

EntityMetadataCard::EntityMetadataCard(Params params, QWidget *parent) : CustomCard({}, parent) {
  setObjectName("entityMetadataCard");
  const S &s = S::of();
  const ThemeData &th = AppTheme::current();

  auto *favRow = new QWidget(this);
  auto *favLayout = new QHBoxLayout(favRow);
  favLayout->setContentsMargins(0, 0, 0, 0);
  favLayout->setSpacing(8);
  favLayout->addWidget(new StarMark(params.isFavorite, favRow));
  // Plain-text format shows any markup characters in the catalogue text as they are.
  favoriteText_ = new QLabel(params.isFavorite ? s.favorito() : s.noFavorito(), favRow);
  favoriteText_->setTextFormat(Qt::PlainText);
  favLayout->addWidget(favoriteText_);
  addWidget(favRow);
  addSpacing(12);

  auto *heading = new QLabel(s.etiquetas(), this);
  heading->setTextFormat(Qt::PlainText);
  heading->setStyleSheet(QStringLiteral("font-weight: 700;"));
  addWidget(heading);
  addSpacing(6);
  // With no tags only the no-tags label is made, so tagChips() is empty and noTagsText() is set.
  // Otherwise noTagsText() stays null and the chips fill tagChips().
  if (params.tags.isEmpty()) {
    noTags_ = new QLabel(s.sinEtiquetas(), this);
    noTags_->setTextFormat(Qt::PlainText);
    AppTheme::setTextRole(noTags_, TextRole::bodySmall);
    addWidget(noTags_);
  } else {
    auto *chips = new QWidget(this);
    chips->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *flow = new FlowLayout(chips, 6);
    for (const QString &tag : params.tags) {
      // Elided within the row; the whole name in its tooltip.
      auto *chip = new ElidedLabel(shownText(tag), chips);
      chip->setObjectName("tagChip");
      chip->setStyleSheet(
          QStringLiteral("QLabel#tagChip { color: %1; border: 1px solid %1; border-radius: 8px;"
                         " background: transparent; padding: 4px 10px; font-size: 12px; }")
              .arg(AppTheme::cssColor(th.accentText)));
      flow->addWidget(chip);
      chips_.append(chip);
    }
    addWidget(chips);
  }
  addSpacing(14);
  // Each optional label falls back to its catalogue text when the caller leaves it absent.
  addWidget(new DetailLabelValue(params.modifiedLabel.value_or(s.modificado()),
                                 shownDateTime(params.modifiedAt), this));
  addSpacing(10);
  addWidget(
      new DetailLabelValue(params.createdLabel.value_or(s.creado()), shownDateTime(params.createdAt), this));
  addSpacing(10);
  addWidget(new DetailLabelValue(params.modificationsLabel.value_or(s.modificaciones()),
                                 QString::number(params.modificationCount), this));
}
