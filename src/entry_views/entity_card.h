#pragma once

#include "entry_views/entity_menu_helpers.h"
#include "widgets/app_icons.h"

#include <QListView>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <functional>
#include <vector>

class EntryListModel;
struct EntryRow;
class QMenu;

// What a card shows and does; built by the list's owner when the card is
// used. It owns nothing and keeps no state.
struct EntityCard {
  QString title;
  QString subtitle;
  AppIcons::Icon icon = AppIcons::Icon::Lock;
  std::function<void()> onTap;
  std::function<void()> onDelete;
  std::function<void()> onCopy; // the quick copy; empty: no copy button
  std::vector<EntityMenuItem> menuItems;
  bool isFavorite = false;
  std::function<void()> onToggleFavorite;
};

// Opens the card's menu at `globalPos`: its copy rows, a separator, then the
// delete row ("delete"). Returns the open menu (it deletes itself on close).
QMenu *showEntryMenu(QWidget *context, const EntityCard &card, const QPoint &globalPos);

// Paints the rows of an EntryListModel: cards, section headings and the
// sections' empty texts.
class EntityCardDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  enum class Part { None, Card, Copy, Menu, Star };

  static constexpr int kCardHeight = 72;
  static constexpr int kHeadingHeight = 44;
  static constexpr int kEmptyHeight = 36;

  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

  // Where the parts of a card lie in its row `rect`.
  static QRect partRect(const QRect &rect, bool hasCopy, Part part);
  static Part partAt(const QRect &rect, bool hasCopy, const QPoint &pos);

  void setHover(const QPersistentModelIndex &index, Part part);

private:
  QPersistentModelIndex hoverIndex_;
  Part hoverPart_ = Part::None;
};

// A list of entry cards: one delegate over one model, not a widget per
// entry. A press on a card's part runs that part of the card `cardFor` builds.
class EntityCardList : public QListView {
  Q_OBJECT
public:
  using CardBuilder = std::function<EntityCard(const EntryRow &row)>;

  explicit EntityCardList(EntryListModel *model, CardBuilder cardFor, QWidget *parent = nullptr);

  EntryListModel *entryModel() const { return model_; }
  // The row's part rectangle in viewport coordinates (for tests and the menu).
  QRect partRect(int row, EntityCardDelegate::Part part) const;
  // The star's tool tip over a star, else nothing.
  QString toolTipAt(const QPoint &viewportPos) const;

  // The keyboard's card: the current row when it is a card, else -1.
  int focusedCard() const;
  // Makes `row` (or the nearest card after it) the keyboard's card.
  void setFocusedCard(int row);
  // What the keys run on the focused card: Enter, Menu / Shift+F10, Ctrl+C.
  void openFocusedCard();
  QMenu *openFocusedMenu();
  void copyFocusedCard();

signals:
  void menuOpened(QMenu *menu);

protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void leaveEvent(QEvent *event) override;
  bool viewportEvent(QEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;

private:
  const EntryRow *cardRowAt(const QPoint &pos, QRect *rect = nullptr) const;
  // The next card row from `row` in `step` direction, or -1.
  int cardFrom(int row, int step) const;
  int leftCard_ = -1; // the card that was current when the focus left

  EntryListModel *model_;
  EntityCardDelegate *delegate_;
  CardBuilder cardFor_;
  QPersistentModelIndex pressed_;
  EntityCardDelegate::Part pressedPart_ = EntityCardDelegate::Part::None;
};
