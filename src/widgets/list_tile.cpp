/*
 * Builds a row with the icon painted at the left edge, a title and an optional subtitle stacked in
 * the middle, and any trailing control at the end. The labels let mouse events through, so presses
 * reach the tile itself. Until setClickable(true) the row takes no focus and is reported as static
 * text. Once it is clickable it becomes a button with focus, a hand cursor, a hover or press fill
 * and a focus ring.
 */
#include "widgets/list_tile.h"

#include "ui/accessible_names.h"
#include "ui/app_style.h"
#include "ui/keyboard_focus.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int kIconBox = 24;
constexpr int kSide = 16;
} // namespace

ListTile::ListTile(AppIcons::Icon icon, QWidget *parent) : HoverTracked(parent), icon_(icon) {
  setObjectName("listTile");
  setFocusPolicy(Qt::NoFocus);
  // A row that cannot be pressed is the label of what it holds, no button.
  AccessibleNames::setRole(this, QAccessible::StaticText);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  setMinimumHeight(56);
  row_ = new QHBoxLayout(this);
  // The left margin leaves room for the painted icon: the 16 px side, the 24 px icon and a 16 px
  // gap make 56 px before the texts.
  row_->setContentsMargins(kSide + kIconBox + 16, 8, kSide, 8);
  row_->setSpacing(8);
  auto *texts = new QVBoxLayout;
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(2);
  title_ = new QLabel(this);
  title_->setObjectName("listTileTitle");
  title_->setTextFormat(Qt::PlainText);
  title_->setWordWrap(true);
  // Clicks fall through the label to the tile, so the whole row reacts as one button.
  title_->setAttribute(Qt::WA_TransparentForMouseEvents);
  AppTheme::setTextRole(title_, TextRole::bodyLarge);
  subtitle_ = new QLabel(this);
  subtitle_->setObjectName("listTileSubtitle");
  subtitle_->setTextFormat(Qt::PlainText);
  subtitle_->setWordWrap(true);
  subtitle_->setAttribute(Qt::WA_TransparentForMouseEvents);
  subtitle_->hide();
  AppTheme::setTextRole(subtitle_, TextRole::bodyMedium);
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  // Stretch 1 gives the texts the spare width, so a trailing control keeps its own size.
  row_->addLayout(texts, 1);
}

void ListTile::setTitle(const QString &title) {
  title_->setText(title);
  // The button text and the accessible name follow the title, so assistive tools read the row by
  // its title.
  setText(title);
  setAccessibleName(title);
}

void ListTile::setSubtitle(const QString &subtitle) {
  subtitle_->setText(subtitle);
  // An empty subtitle hides its label, so the title stands alone with no blank line under it.
  subtitle_->setVisible(!subtitle.isEmpty());
  setAccessibleDescription(subtitle);
}

void ListTile::setTrailing(QWidget *widget) {
  // Reparented to the tile, so destroying the tile also removes the control.
  widget->setParent(this);
  row_->addWidget(widget, 0, Qt::AlignVCenter);
}

void ListTile::setClickable(bool clickable) {
  clickable_ = clickable;
  setFocusPolicy(clickable ? Qt::StrongFocus : Qt::NoFocus);
  AccessibleNames::setRole(this, clickable ? QAccessible::Button : QAccessible::StaticText);
  // Tracking is started only when the row is made clickable; paintEvent checks clickable_ before
  // it draws the ring.
  if (clickable)
    FocusRing::track(this);
  setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
  setEnabled(true);
}

void ListTile::paintEvent(QPaintEvent *) {
  const ThemeData &th = AppTheme::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (clickable_ && (hovered() || isDown())) {
    QColor c = th.primary;
    c.setAlphaF(isDown() ? 0.14f : 0.08f);
    p.fillRect(rect(), c);
  }
  if (clickable_ && FocusRing::shown(this))
    FocusRing::paint(p, QRectF(rect()).adjusted(2, 2, -2, -2), FocusRing::Shape::Rounded, 6);
  // The icon is centred vertically at the left side, inside the margin set aside in the
  // constructor.
  AppIcons::paint(p, icon_, QRectF(kSide, height() / 2.0 - kIconBox / 2.0, kIconBox, kIconBox),
                  th.accentMark);
}
