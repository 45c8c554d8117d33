/*
 * Draws and drives a list of entry cards. EntityCardDelegate paints heading, empty and card rows
 * from the model's roles and maps points to a card's parts, and EntityCardList turns mouse and key
 * input into the card's callbacks. The two share the hover state, which the list sets on every
 * mouse move and the delegate reads while painting. Both place the buttons through the same
 * partRect geometry, so the drawn buttons and the clickable areas match. The callbacks come from
 * an EntityCard that cardFor_ builds only when an action fires; showEntryMenu builds each card's
 * popup menu, whose delete asks for confirmation first.
 */
#include "entry_views/entity_card.h"
#include "ui/secret_text.h"

#include "core/i18n/l10n.h"
#include "entry_views/delete_dialog_confirm.h"
#include "entry_views/entry_kind_view.h"
#include "entry_views/entry_list_model.h"
#include "ui/app_style.h"
#include "ui/keyboard_focus.h"
#include "ui/shown_text.h"
#include "widgets/custom_card.h"
#include "widgets/popup_menu.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>

namespace {

using Part = EntityCardDelegate::Part;

// With kVertMargin, the card is its row shrunk by 12 px at each side and 4 px at top and bottom,
// which leaves 8 px between stacked cards.
constexpr int kSideMargin = 12; // the card's own margin in the list
constexpr int kVertMargin = 4;
constexpr int kButton = 40; // trailing buttons
constexpr int kAvatar = 40; // the leading icon's disc
// Corner radius of the card; the focus ring is drawn 1 px outside it with radius 13.
constexpr double kRadius = 12;

// Returns a copy of the colour with its opacity set to `a`, from 0 to 1; theme colours are never
// changed.
QColor alpha(QColor c, double a) {
  c.setAlphaF(static_cast<float>(a));
  return c;
}

QRect cardRect(const QRect &row) {
  return row.adjusted(kSideMargin, kVertMargin, -kSideMargin, -kVertMargin);
}

// A copy of the font with a pixel size and a numeric weight such as 400 or 700, cast straight to
// QFont::Weight.
QFont sized(QFont f, int px, int weight) {
  f.setPixelSize(px);
  f.setWeight(static_cast<QFont::Weight>(weight));
  return f;
}

} // namespace

QMenu *showEntryMenu(QWidget *context, const EntityCard &card, const QPoint &globalPos) {
  QMenu *menu = makePopupMenu(context, card.title);
  // ctx tracks the context widget, so if that widget is gone, a row's callback gets a null pointer
  // rather than a dangling one.
  QPointer<QWidget> ctx(context);
  for (const EntityMenuItem &item : card.menuItems) {
    // The callback is copied out of the item, so the row's lambda does not refer into the card,
    // which may no longer exist when the row is chosen.
    auto onTap = item.onTap;
    addPopupMenuRow(
        menu, item.icon,
        [ctx, onTap] {
          if (onTap)
            onTap(ctx);
        },
        item.label, item.id);
  }
  menu->addSeparator();
  // The delete row is always added but acts only when the card has onDelete; its data "delete"
  // tells it apart from the other rows.
  auto *del = new QAction(AppIcons::icon(AppIcons::Icon::Delete, AppTheme::current().error),
                          S::of().eliminar(), menu);
  del->setData(QStringLiteral("delete"));
  if (card.onDelete) {
    // Deleting is for good: it asks first, in the window that shows the card.
    auto onDelete = card.onDelete;
    QObject::connect(del, &QAction::triggered, del, [ctx, onDelete] {
      // onDelete goes in as lastFunc, so it runs only after the dialog has closed on confirmation;
      // nothing opens if the context widget was destroyed meanwhile.
      if (ctx)
        showConfirmDialog(ctx, deleteRecordQuestion(), {.lastFunc = onDelete});
    });
  }
  menu->addAction(del);
  // Its end edge under the point, so it opens towards the card.
  openPopupMenu(menu, globalPos - QPoint(menu->sizeHint().width(), 0));
  return menu;
}

// Buttons sit from right to left: star, menu, copy, each 40 px square and vertically centred, each
// shifted 38 px from the last, so neighbours overlap by 2 px. Example: a row at x 0–399, y 0–71
// gives the card x 12–387, y 4–67, centre y 35 and button top 16; the star spans x 342–381, the
// menu 304–343 and the copy 266–305. Copy is an empty rect without quick copy, and so is
// Part::None.
QRect EntityCardDelegate::partRect(const QRect &rect, bool hasCopy, Part part) {
  const QRect card = cardRect(rect);
  const int top = card.center().y() - kButton / 2 + 1;
  const QRect star(card.right() - 6 - kButton + 1, top, kButton, kButton);
  const QRect menu = star.translated(-kButton + 2, 0);
  const QRect copy = menu.translated(-kButton + 2, 0);
  switch (part) {
  case Part::Star:
    return star;
  case Part::Menu:
    return menu;
  case Part::Copy:
    return hasCopy ? copy : QRect();
  case Part::Card:
    return card;
  case Part::None:
    break;
  }
  return {};
}

// Buttons are tested before the card, star first, so in the 2 px overlaps the star wins over the
// menu and the menu over the copy. A point in the row's margins gives None; an empty copy rect
// contains no point.
Part EntityCardDelegate::partAt(const QRect &rect, bool hasCopy, const QPoint &pos) {
  for (Part p : {Part::Star, Part::Menu, Part::Copy})
    if (partRect(rect, hasCopy, p).contains(pos))
      return p;
  return cardRect(rect).contains(pos) ? Part::Card : Part::None;
}

void EntityCardDelegate::setHover(const QPersistentModelIndex &index, Part part) {
  hoverIndex_ = index;
  hoverPart_ = part;
}

// The height follows the row type (card, heading or any other); the width is the view's, so rows
// span the viewport.
QSize EntityCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
  const auto type = static_cast<EntryRow::Type>(index.data(EntryListModel::TypeRole).toInt());
  const int h = type == EntryRow::Type::Card      ? kCardHeight
                : type == EntryRow::Type::Heading ? kHeadingHeight
                                                  : kEmptyHeight;
  return QSize(option.rect.width(), h);
}

void EntityCardDelegate::paint(QPainter *p, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const {
  const ThemeData &th = AppTheme::current();
  const auto type = static_cast<EntryRow::Type>(index.data(EntryListModel::TypeRole).toInt());
  const QString title = index.data(Qt::DisplayRole).toString();
  const QRect row = option.rect;
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  p->setRenderHint(QPainter::TextAntialiasing);

  // Heading and other rows draw only their elided title. Headings use 14 px bold in the accent
  // colour, shifted 12 px down; the others use 13 px at 60% of the surface text colour, vertically
  // centred in the whole row.
  if (type != EntryRow::Type::Card) {
    const bool heading = type == EntryRow::Type::Heading;
    p->setFont(sized(option.font, heading ? 14 : 13, heading ? 700 : 400));
    p->setPen(heading ? th.accentText : alpha(th.onSurface, 0.6));
    const QRect text = row.adjusted(kSideMargin + 6, heading ? 12 : 0, -kSideMargin, 0);
    p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                p->fontMetrics().elidedText(title, Qt::ElideRight, text.width()));
    p->restore();
    return;
  }

  const bool hasCopy = index.data(EntryListModel::QuickCopyRole).toBool();
  const bool favourite = index.data(EntryListModel::FavoriteRole).toBool();
  const auto kind = static_cast<EntryKind>(index.data(EntryListModel::KindRole).toInt());
  // Hover is per row and per part: the card tint needs the card itself to be the hovered part, and
  // a button's disc needs that button to be hovered.
  const bool hovered = hoverIndex_ == index;
  const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
  // The ring shows only when FocusRing shows keyboard focus for the view and this row is the
  // current index; focusOutEvent clears the current index on most focus losses, so an unfocused
  // list usually draws no ring.
  const bool keyboardFocus = view && FocusRing::shown(view) && view->currentIndex() == index;

  // The card: a tonal surface with a soft shadow.
  const QRectF card = cardRect(row);
  paintElevation(*p, card, kRadius, 2, th.cardShadow);
  p->setPen(Qt::NoPen);
  p->setBrush(th.cardColor);
  p->drawRoundedRect(card, kRadius, kRadius);
  // The hover tint is a second fill, primary at 6%, drawn over the card before the ring, disc and
  // texts, so those stay on top.
  if (hovered && hoverPart_ == Part::Card) {
    p->setBrush(alpha(th.primary, 0.06));
    p->drawRoundedRect(card, kRadius, kRadius);
  }
  if (keyboardFocus)
    FocusRing::paint(*p, card.adjusted(-1, -1, 1, 1), FocusRing::Shape::Rounded, kRadius + 1);

  // Leading icon on a tinted disc.
  const QRectF disc(card.left() + 12, card.center().y() - kAvatar / 2.0, kAvatar, kAvatar);
  // The disc's tint is stronger on a dark theme (20% against 14%); the kind's icon fills the disc
  // less 9 px on each side, so 22 px.
  p->setBrush(alpha(th.primary, th.dark ? 0.20 : 0.14));
  p->drawEllipse(disc);
  AppIcons::paint(*p, entryKindView(kind).icon, disc.adjusted(9, 9, -9, -9), th.accentMark);

  // Trailing buttons.
  auto button = [&](Part part, AppIcons::Icon icon, const QColor &color) {
    // Each button takes its rect from partRect for the same row, so what is drawn is exactly what
    // partAt hits; an empty rect (copy without quick copy) draws nothing. The hover disc is inset
    // 2 px and the icon 10 px, leaving a 20 px icon.
    const QRectF r = partRect(row, hasCopy, part);
    if (r.isEmpty())
      return;
    if (hovered && hoverPart_ == part) {
      p->setPen(Qt::NoPen);
      p->setBrush(alpha(th.primary, 0.12));
      p->drawEllipse(r.adjusted(2, 2, -2, -2));
    }
    AppIcons::paint(*p, icon, r.adjusted(10, 10, -10, -10), color);
  };
  const QColor muted = alpha(th.onSurface, 0.7);
  if (hasCopy)
    button(Part::Copy, AppIcons::Icon::Copy, muted);
  button(Part::Menu, AppIcons::Icon::MoreVert, muted);
  // A favourite shows a filled star in the accent colour; otherwise an outlined star in the icon
  // colour.
  button(Part::Star, favourite ? AppIcons::Icon::Star : AppIcons::Icon::StarOutline,
         favourite ? th.accentMark : th.iconColor);

  // Title above subtitle.
  const int textLeft = static_cast<int>(disc.right()) + 14;
  // Text ends 4 px before the leftmost button, which is the copy button when present. With the
  // example row, the disc runs x 24–64, so text starts at 78 and ends at 262, 184 px wide; without
  // copy it ends at 300, 222 px wide.
  const int textRight = partRect(row, hasCopy, hasCopy ? Part::Copy : Part::Menu).left() - 4;
  // Clamped to 0 so a very narrow row elides to nothing instead of getting a negative width.
  const int width = qMax(0, textRight - textLeft);
  const QFont titleFont = sized(option.font, 15, 600);
  const QFont subFont = sized(option.font, 13, 400);
  const QFontMetrics tm(titleFont), sm(subFont);
  const int block = tm.height() + 2 + sm.height();
  // The title, a 2 px gap and the subtitle form one block centred on the card's middle.
  const int top = static_cast<int>(card.center().y()) - block / 2;
  p->setFont(titleFont);
  p->setPen(th.onSurface);
  // Stored texts are shown with their direction controls visible and
  // isolated, so one entry cannot pose as another.
  p->drawText(QRect(textLeft, top, width, tm.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
              isolated(tm.elidedText(withVisibleControls(title), Qt::ElideRight, width)));
  p->setFont(subFont);
  p->setPen(alpha(th.onSurface, 0.62));
  // The subtitle may be a note's first line: every text made here for it is
  // wiped once drawn (a text the model keeps is left to the model).
  const QString subtitle = index.data(EntryListModel::SubtitleRole).toString();
  const QString visible = withVisibleControls(subtitle);
  const QString elided = sm.elidedText(visible, Qt::ElideRight, width);
  const QString shown = isolated(elided);
  p->drawText(QRect(textLeft, top + tm.height() + 2, width, sm.height()),
              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
  p->restore();
  // The four texts may share buffers through Qt's implicit sharing, for example when a step
  // returns its input unchanged. For each text, the loop counts how many of the four hold the same
  // buffer and wipes that buffer only at its first holder, passing that count to
  // SecretText::wipeUnshared. If all four shared one buffer, it would be handled once at the
  // subtitle, with 4 holders, and skipped for the rest.
  const QString *made[] = {&subtitle, &visible, &elided, &shown};
  for (size_t i = 0; i < std::size(made); ++i) {
    int holders = 0;
    bool seen = false;
    for (size_t j = 0; j < std::size(made); ++j) {
      holders += made[j]->constData() == made[i]->constData() ? 1 : 0;
      seen = seen || (j < i && made[j]->constData() == made[i]->constData());
    }
    if (!seen)
      SecretText::wipeUnshared(*made[i], holders);
  }
}

EntityCardList::EntityCardList(EntryListModel *model, CardBuilder cardFor, QWidget *parent)
    : QListView(parent), model_(model), delegate_(new EntityCardDelegate(this)),
      cardFor_(std::move(cardFor)) {
  setObjectName("entityCardList");
  setModel(model);
  setItemDelegate(delegate_);
  setFrameShape(QFrame::NoFrame);
  // No selection: a card is acted on by a click or a key, and only the current index marks the
  // keyboard's card.
  setSelectionMode(QAbstractItemView::NoSelection);
  // The list takes the focus; the arrows move between its cards.
  setFocusPolicy(Qt::StrongFocus);
  FocusRing::track(this);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  verticalScrollBar()->setSingleStep(24);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Mouse tracking delivers moves with no button pressed, which mouseMoveEvent needs to keep the
  // hover state and cursor current.
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover);
  // With a transparent viewport and style sheet, the page behind shows between and around the
  // cards.
  viewport()->setAutoFillBackground(false);
  setStyleSheet(QStringLiteral("QListView#entityCardList { background: transparent; border: none; }"));
  setSpacing(0);
  // Batched layout keeps a reset of thousands of rows off the frame.
  setLayoutMode(QListView::Batched);
  setBatchSize(200);
}

// Gives null for a point outside any row or on a heading or other non-card row; `rect`, when
// given, receives the row's visual rect for part tests.
const EntryRow *EntityCardList::cardRowAt(const QPoint &pos, QRect *rect) const {
  const QModelIndex index = indexAt(pos);
  const EntryRow *row = model_->rowAt(index);
  if (!row || row->type != EntryRow::Type::Card)
    return nullptr;
  if (rect)
    *rect = visualRect(index);
  return row;
}

QRect EntityCardList::partRect(int row, EntityCardDelegate::Part part) const {
  const QModelIndex index = model_->index(row);
  const EntryRow *r = model_->rowAt(index);
  if (!r)
    return {};
  // Used to place the menu when it is opened from the keyboard, from the same geometry the
  // delegate draws with.
  return EntityCardDelegate::partRect(visualRect(index), r->hasQuickCopy, part);
}

void EntityCardList::mousePressEvent(QMouseEvent *event) {
  QRect rect;
  const EntryRow *row =
      event->button() == Qt::LeftButton ? cardRowAt(event->position().toPoint(), &rect) : nullptr;
  // Only a left-button press on a card records a row and a part; any other press clears both, so
  // the following release does nothing.
  pressed_ = row ? QPersistentModelIndex(indexAt(event->position().toPoint())) : QPersistentModelIndex();
  pressedPart_ = row ? EntityCardDelegate::partAt(rect, row->hasQuickCopy, event->position().toPoint())
                     : EntityCardDelegate::Part::None;
  // The base press handling is never called, so a click does not move the current index or start
  // QListView's own behaviour.
  event->accept();
}

void EntityCardList::mouseDoubleClickEvent(QMouseEvent *event) {
  // A double click counts as a fresh press, so its second release fires the action again: a double
  // click acts as two clicks.
  mousePressEvent(event);
}

void EntityCardList::mouseReleaseEvent(QMouseEvent *event) {
  using P = EntityCardDelegate::Part;
  event->accept();
  QRect rect;
  const EntryRow *row = cardRowAt(event->position().toPoint(), &rect);
  // The press state is taken and cleared before any early return, so an old press can never match
  // a later release.
  const QPersistentModelIndex pressed = pressed_;
  const P pressedPart = pressedPart_;
  pressed_ = QPersistentModelIndex();
  pressedPart_ = P::None;
  // A click needs a left-button release on a card, over the same row the press was on.
  if (!row || event->button() != Qt::LeftButton || pressed != indexAt(event->position().toPoint()))
    return;
  const P part = EntityCardDelegate::partAt(rect, row->hasQuickCopy, event->position().toPoint());
  // Press and release must hit the same part: pressing the star and releasing on the card body
  // does nothing.
  if (part != pressedPart || part == P::None)
    return;
  // The card and its callbacks are built only now, for the one row acted on.
  const EntityCard card = cardFor_(*row);
  switch (part) {
  case P::Star:
    if (card.onToggleFavorite)
      card.onToggleFavorite();
    break;
  case P::Copy:
    if (card.onCopy)
      card.onCopy();
    break;
  case P::Menu: {
    const QRect r = EntityCardDelegate::partRect(rect, row->hasQuickCopy, P::Menu);
    // Anchored at the menu button's bottom-right corner; showEntryMenu shifts the menu left by its
    // own width, so its right edge lines up with the button.
    emit menuOpened(showEntryMenu(this, card, viewport()->mapToGlobal(r.bottomRight())));
    break;
  }
  case P::Card:
    if (card.onTap)
      card.onTap();
    break;
  case P::None:
    break;
  }
}

void EntityCardList::mouseMoveEvent(QMouseEvent *event) {
  QRect rect;
  const QPoint pos = event->position().toPoint();
  const EntryRow *row = cardRowAt(pos, &rect);
  const auto part =
      row ? EntityCardDelegate::partAt(rect, row->hasQuickCopy, pos) : EntityCardDelegate::Part::None;
  // Every move resets the hover and repaints the whole viewport, so the row left behind loses its
  // tint.
  delegate_->setHover(row ? QPersistentModelIndex(indexAt(pos)) : QPersistentModelIndex(), part);
  // The pointing hand shows over any part, the card body included, but not over margins or
  // non-card rows.
  viewport()->setCursor(part == EntityCardDelegate::Part::None ? Qt::ArrowCursor : Qt::PointingHandCursor);
  viewport()->update();
  event->accept();
}

void EntityCardList::leaveEvent(QEvent *event) {
  // Leaving the list clears the hover, so no card stays tinted.
  delegate_->setHover({}, EntityCardDelegate::Part::None);
  viewport()->update();
  QListView::leaveEvent(event);
}

QString EntityCardList::toolTipAt(const QPoint &pos) const {
  QRect rect;
  const EntryRow *row = cardRowAt(pos, &rect);
  // Only the star has a tooltip, and its text follows the row's current favourite state.
  if (row && EntityCardDelegate::partAt(rect, row->hasQuickCopy, pos) == EntityCardDelegate::Part::Star)
    return row->isFavorite ? S::of().quitarFavoritos() : S::of().marcarFavorito();
  return {};
}

// Walks from `row` in the direction of `step` and returns the first card row, or -1; a start
// outside the model gives -1 at once. Example: for rows heading, card, card, cardFrom(0, 1) is 1
// and cardFrom(0, -1) is -1.
int EntityCardList::cardFrom(int row, int step) const {
  const int n = model_->rowCount();
  for (int r = row; r >= 0 && r < n; r += step) {
    const EntryRow *e = model_->rowAt(model_->index(r));
    if (e && e->type == EntryRow::Type::Card)
      return r;
  }
  return -1;
}

int EntityCardList::focusedCard() const {
  const EntryRow *row = model_->rowAt(currentIndex());
  // -1 when the current index is not a card, which includes when focusOutEvent has cleared it.
  return row && row->type == EntryRow::Type::Card ? currentIndex().row() : -1;
}

void EntityCardList::setFocusedCard(int row) {
  // Searches forward from the requested row first, then backward from it clamped to the last row.
  // Example: with cards at rows 1 and 2 of five, asking for row 4 finds nothing forward and
  // settles on 2. With no card at all, nothing changes.
  int r = cardFrom(qMax(0, row), 1);
  if (r < 0)
    r = cardFrom(qMin(row, model_->rowCount() - 1), -1);
  if (r < 0)
    return;
  const QModelIndex index = model_->index(r);
  setCurrentIndex(index);
  scrollTo(index);
  viewport()->update();
  // Screen readers hear of the new card only while the list has focus, with the card's row as the
  // event's child.
  if (hasFocus() && QAccessible::isActive()) {
    QAccessibleEvent ev(this, QAccessible::Focus);
    ev.setChild(r);
    QAccessible::updateAccessibility(&ev);
  }
}

void EntityCardList::openFocusedCard() {
  // With no focused card, focusedCard() gives -1, so the index asked for is an invalid one.
  const EntryRow *row = model_->rowAt(model_->index(focusedCard()));
  if (!row)
    return;
  const EntityCard card = cardFor_(*row);
  if (card.onTap)
    card.onTap();
}

QMenu *EntityCardList::openFocusedMenu() {
  const int r = focusedCard();
  const EntryRow *row = model_->rowAt(model_->index(r));
  if (!row)
    return nullptr;
  // Scrolled into view first, so the menu button's rect is on screen when it is mapped for the
  // anchor.
  scrollTo(model_->index(r));
  const QRect rect = partRect(r, EntityCardDelegate::Part::Menu);
  QMenu *menu = showEntryMenu(this, cardFor_(*row), viewport()->mapToGlobal(rect.bottomRight()));
  emit menuOpened(menu);
  return menu;
}

void EntityCardList::copyFocusedCard() {
  const EntryRow *row = model_->rowAt(model_->index(focusedCard()));
  if (!row)
    return;
  const EntityCard card = cardFor_(*row);
  if (card.onCopy)
    card.onCopy();
}

void EntityCardList::focusInEvent(QFocusEvent *event) {
  QListView::focusInEvent(event);
  // Entering the list brings back the card that had focus when it was left; on a first entry,
  // leftCard_ is -1 and the search starts at row 0. leftCard_ is cleared each time.
  if (focusedCard() < 0)
    setFocusedCard(qMax(0, leftCard_));
  leftCard_ = -1;
}

void EntityCardList::focusOutEvent(QFocusEvent *event) {
  QListView::focusOutEvent(event);
  // The current card reads as focused to a screen reader: without the focus
  // (another tab, another control) there is none; it comes back with the
  // focus. A menu of the card keeps it.
  if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
    return;
  // The card is remembered before the current index is cleared; NoUpdate leaves the selection
  // alone.
  if (focusedCard() >= 0)
    leftCard_ = focusedCard();
  selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

void EntityCardList::keyPressEvent(QKeyEvent *event) {
  // The keypad flag is dropped, so keypad arrows and Enter count as their plain keys.
  const auto mods = event->modifiers() & ~Qt::KeypadModifier;
  const int current = focusedCard();
  // A key with no card to go to is still accepted, so an arrow at either end of the list does not
  // pass to the parent.
  auto step = [&](int r) {
    if (r >= 0)
      setFocusedCard(r);
    event->accept();
  };
  switch (event->key()) {
  case Qt::Key_Down:
    if (mods == Qt::NoModifier)
      return step(current < 0 ? cardFrom(0, 1) : cardFrom(current + 1, 1));
    break;
  case Qt::Key_Up:
    if (mods == Qt::NoModifier)
      return step(current < 0 ? cardFrom(0, 1) : cardFrom(current - 1, -1));
    break;
  case Qt::Key_Home:
    if (mods == Qt::NoModifier)
      return step(cardFrom(0, 1));
    break;
  case Qt::Key_End:
    if (mods == Qt::NoModifier)
      return step(cardFrom(model_->rowCount() - 1, -1));
    break;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    if (mods == Qt::NoModifier) {
      event->accept();
      return openFocusedCard();
    }
    break;
  case Qt::Key_Menu:
    // The Menu key opens the menu whatever modifiers are held; F10 needs Shift alone.
    event->accept();
    openFocusedMenu();
    return;
  case Qt::Key_F10:
    if (mods == Qt::ShiftModifier) {
      event->accept();
      openFocusedMenu();
      return;
    }
    break;
  case Qt::Key_C:
    if (mods == Qt::ControlModifier) {
      event->accept();
      return copyFocusedCard();
    }
    break;
  default:
    break;
  }
  // Page keys scroll as they do; anything else (Tab, shortcuts) goes on.
  if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
    QListView::keyPressEvent(event);
    return;
  }
  // Ignored keys go to the parent, so Tab and window shortcuts keep working.
  event->ignore();
}

bool EntityCardList::viewportEvent(QEvent *event) {
  if (event->type() == QEvent::ToolTip) {
    auto *help = static_cast<QHelpEvent *>(event);
    const QString tip = toolTipAt(help->pos());
    if (tip.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), tip, viewport());
    // Tooltip events always stop here: off the star, any shown tip is hidden, and QListView's own
    // tooltip handling never runs.
    return true;
  }
  return QListView::viewportEvent(event);
}
