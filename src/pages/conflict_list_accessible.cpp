/*
 * Builds a screen reader's view of ConflictListView one object at a time, as a client asks for it.
 * A factory, installed once, makes a list interface for the view. The list makes one row interface
 * per row index. Each open tile row makes part interfaces for its field rows, reveal toggles and
 * choice buttons. Each interface is registered with QAccessible, and its owner remembers it by id,
 * so a repeated query returns the same object. Names, rects and states are read from the model and
 * the delegate's layout at every query. The free functions at the end turn model changes and
 * keyboard moves into accessibility events.
 */
#include "pages/conflict_list_accessible.h"

#include "core/i18n/l10n.h"
#include "core/i18n/own_texts.h"
#include "pages/conflict_resolution_page.h"

#include <QAccessibleWidget>
#include <map>
#include <unordered_map>

namespace {

using Part = ConflictTileDelegate::Part;
using RowType = ConflictListModel::RowType;

class RowAccessible;

// The view as a List whose children are all model rows, headers and gaps included, addressed by
// row index.
class ListAccessible : public QAccessibleWidget {
public:
  explicit ListAccessible(ConflictListView *view) : QAccessibleWidget(view, QAccessible::List) {}
  // Each row interface this list registered is unregistered and deleted here; each row's own
  // destructor then does the same for its parts.
  ~ListAccessible() override {
    for (const auto &[row, id] : rows_)
      QAccessible::deleteAccessibleInterface(id);
  }

  // The static casts depend on listFactory making this only for a ConflictListView, and on that
  // view's model being a ConflictListModel.
  ConflictListView *view() const { return static_cast<ConflictListView *>(widget()); }
  ConflictListModel *model() const { return static_cast<ConflictListModel *>(view()->model()); }

  int childCount() const override { return model()->rowCount(); }
  QAccessibleInterface *child(int index) const override;
  int indexOfChild(const QAccessibleInterface *child) const override;
  QAccessibleInterface *childAt(int x, int y) const override;
  QAccessibleInterface *focusChild() const override;
  // The row's interface when one has been made.
  RowAccessible *made(int row) const;

private:
  // Row index to registered id. It is mutable because child() creates rows inside a const method.
  // An entry stands for a position in the list, not for a particular item.
  mutable std::unordered_map<int, QAccessible::Id> rows_;
};

// One part of an open tile: a field row, a reveal toggle or a choice button.
class PartAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
  PartAccessible(RowAccessible *tile, Part part) : tile_(tile), part_(part) {}

  bool isValid() const override;
  QObject *object() const override { return nullptr; }
  QWindow *window() const override;
  QAccessibleInterface *childAt(int, int) const override { return nullptr; }
  QAccessibleInterface *parent() const override;
  QAccessibleInterface *child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface *) const override { return -1; }
  QString text(QAccessible::Text t) const override;
  void setText(QAccessible::Text, const QString &) override {}
  QRect rect() const override;
  QAccessible::Role role() const override;
  QAccessible::State state() const override;
  // A field row (Head here) offers no actions. A reveal toggle or a choice button offers press and
  // setFocus.
  void *interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface && part_.type != Part::Head
               ? static_cast<QAccessibleActionInterface *>(this)
               : nullptr;
  }

  QStringList actionNames() const override;
  void doAction(const QString &action) override;
  QStringList keyBindingsForAction(const QString &) const override { return {}; }

  const Part &part() const { return part_; }

private:
  RowAccessible *tile_;
  Part part_; // Head stands for a field row here
};

// A section or kind header, a gap, or a tile.
class RowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
  RowAccessible(const ListAccessible *list, int row) : list_(list), row_(row) {}
  // Unregisters and deletes every part interface this row made.
  ~RowAccessible() override {
    for (const auto &[key, id] : parts_)
      QAccessible::deleteAccessibleInterface(id);
  }

  ConflictListView *view() const { return list_->view(); }
  ConflictListModel *model() const { return list_->model(); }
  int row() const { return row_; }
  // Reads the model on every call, so the answer follows the current row layout.
  bool isTile() const { return model()->row(row_).type == RowType::Tile; }
  ConflictListModel::Item item() const { return model()->item(model()->row(row_).item); }
  int itemIndex() const { return model()->row(row_).item; }

  bool isValid() const override { return list_->isValid(); }
  QObject *object() const override { return nullptr; }
  QWindow *window() const override { return list_->window(); }
  // Hit-tests the parts in reading order against their global rects and returns the first that
  // contains the point. Calling child() here creates part interfaces as a side effect.
  QAccessibleInterface *childAt(int x, int y) const override {
    for (int i = 0; i < childCount(); ++i)
      if (QAccessibleInterface *c = child(i); c && c->rect().contains(x, y))
        return c;
    return nullptr;
  }
  QAccessibleInterface *parent() const override { return const_cast<ListAccessible *>(list_); }
  // The part list is rebuilt on each call from the model. An index outside it gives nullptr.
  QAccessibleInterface *child(int index) const override {
    const std::vector<Part> parts = children();
    if (index < 0 || size_t(index) >= parts.size())
      return nullptr;
    return partInterface(parts[size_t(index)]);
  }
  int childCount() const override { return int(children().size()); }
  // Only parts that have already been made can match, because a client can only hold an interface
  // that child() or partInterface() returned.
  int indexOfChild(const QAccessibleInterface *child) const override {
    const std::vector<Part> parts = children();
    for (size_t i = 0; i < parts.size(); ++i)
      if (partMade(parts[i]) == child)
        return int(i);
    return -1;
  }
  // Focus on the tile's head belongs to the row itself, so only a reveal or choice part under the
  // keyboard is returned as the focus child.
  QAccessibleInterface *focusChild() const override {
    const auto at = view()->keyboardPart();
    if (!view()->hasFocus() || !at || at->first != itemIndex() || at->second.type == Part::Head)
      return nullptr;
    return partInterface(at->second);
  }

  // Only Name is answered. Headers speak their display text; a tile speaks "title, subtitle", for
  // example "Mail (work), " followed by the tile's side or its decision.
  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name)
      return {};
    const auto &r = model()->row(row_);
    if (r.type != RowType::Tile)
      return model()->data(model()->index(row_), Qt::DisplayRole).toString();
    // The title and what the tile says below it: its side, or the decision.
    return model()->accessibleTitle(item()) + QStringLiteral(", ") + model()->subtitle(item());
  }
  void setText(QAccessible::Text, const QString &) override {}
  // The view's rect is in viewport coordinates and is mapped to global here. A null rect, as for a
  // row past the end, gives an empty rect.
  QRect rect() const override {
    const QRect r = view()->visualRect(model()->index(row_));
    return r.isNull() ? QRect() : QRect(view()->viewport()->mapToGlobal(r.topLeft()), r.size());
  }
  QAccessible::Role role() const override {
    switch (model()->row(row_).type) {
    case RowType::Section:
    case RowType::Kind:
      return QAccessible::Heading;
    case RowType::Gap:
      return QAccessible::Separator;
    case RowType::Tile:
      break;
    }
    return QAccessible::ListItem;
  }
  // Every row reports offscreen when it misses the viewport; headers and gaps report nothing more.
  // A tile is focusable and expandable, and it is focused only while the keyboard is on its head
  // part.
  QAccessible::State state() const override {
    QAccessible::State s;
    const QRect r = view()->visualRect(model()->index(row_));
    s.offscreen = !r.intersects(view()->viewport()->rect());
    if (!isTile())
      return s;
    s.focusable = true;
    s.expandable = true;
    s.expanded = item().expanded;
    s.collapsed = !item().expanded;
    const auto at = view()->keyboardPart();
    s.focused = view()->hasFocus() && at && at->first == itemIndex() && at->second.type == Part::Head;
    return s;
  }
  void *interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface && isTile() ? static_cast<QAccessibleActionInterface *>(this)
                                                            : nullptr;
  }

  // press toggles the tile open or closed through its head; setFocus puts the keyboard on the
  // tile's first part.
  QStringList actionNames() const override {
    return {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::setFocusAction()};
  }
  // A header or gap ignores both actions.
  void doAction(const QString &action) override {
    if (!isTile())
      return;
    if (action == QAccessibleActionInterface::pressAction())
      view()->pressPart(itemIndex(), {Part::Head, 0});
    else if (action == QAccessibleActionInterface::setFocusAction())
      view()->focusPart(itemIndex(), 0);
  }
  QStringList keyBindingsForAction(const QString &) const override { return {}; }

  // An open tile's children in reading order: each field row, a secret's
  // reveal toggle right after it, then the choice buttons.
  std::vector<Part> children() const {
    // A closed tile, a header or a gap has no children. Each Part.index names a field row for Head
    // and Reveal, and a button for Choice.
    std::vector<Part> out;
    if (!isTile() || !item().expanded)
      return out;
    const auto rows = model()->fieldRows(item());
    for (size_t i = 0; i < rows.size(); ++i) {
      out.push_back({Part::Head, int(i)});
      if (rows[i].secret)
        out.push_back({Part::Reveal, int(i)});
    }
    // Three choice buttons for a conflict, two for a one-sided entry, as choices() returns them.
    for (size_t i = 0; i < ConflictListModel::choices(item().section).size(); ++i)
      out.push_back({Part::Choice, int(i)});
    return out;
  }
  // Returns the interface already made for this part, or makes and registers one. It is keyed by
  // (type, index), so {Reveal, 2} always maps to the same entry.
  QAccessibleInterface *partInterface(const Part &part) const {
    if (QAccessibleInterface *made = partMade(part))
      return made;
    auto *iface = new PartAccessible(const_cast<RowAccessible *>(this), part);
    parts_[{int(part.type), part.index}] = QAccessible::registerAccessibleInterface(iface);
    return iface;
  }
  // Looks a part up without creating it, which is what indexOfChild needs.
  QAccessibleInterface *partMade(const Part &part) const {
    auto it = parts_.find({int(part.type), part.index});
    return it == parts_.end() ? nullptr : QAccessible::accessibleInterface(it->second);
  }

private:
  const ListAccessible *list_;
  int row_;
  // (part type, index) to registered id, filled lazily by partInterface.
  mutable std::map<std::pair<int, int>, QAccessible::Id> parts_;
};

// Rows are made only when asked for, and a made row is reused through its registered id.
QAccessibleInterface *ListAccessible::child(int index) const {
  if (index < 0 || index >= childCount())
    return nullptr;
  if (RowAccessible *row = made(index))
    return row;
  auto *iface = new RowAccessible(this, index);
  rows_[index] = QAccessible::registerAccessibleInterface(iface);
  return iface;
}

RowAccessible *ListAccessible::made(int row) const {
  auto it = rows_.find(row);
  return it == rows_.end() ? nullptr
                           : static_cast<RowAccessible *>(QAccessible::accessibleInterface(it->second));
}

// A linear scan over the rows made so far. A child this list did not make gives -1.
int ListAccessible::indexOfChild(const QAccessibleInterface *child) const {
  for (const auto &[row, id] : rows_)
    if (QAccessible::accessibleInterface(id) == child)
      return row;
  return -1;
}

// Maps the global point into viewport coordinates and uses the view's own hit test, so header and
// gap rows can be returned too.
QAccessibleInterface *ListAccessible::childAt(int x, int y) const {
  const QPoint at = view()->viewport()->mapFromGlobal(QPoint(x, y));
  const QModelIndex index = view()->indexAt(at);
  return index.isValid() ? child(index.row()) : nullptr;
}

// Starts from the view's current row. When the keyboard is on one of that tile's reveal or choice
// parts, the part is returned; otherwise the row is.
QAccessibleInterface *ListAccessible::focusChild() const {
  const QModelIndex current = view()->currentIndex();
  if (!view()->hasFocus() || !current.isValid())
    return nullptr;
  QAccessibleInterface *row = child(current.row());
  if (QAccessibleInterface *part = row ? row->focusChild() : nullptr)
    return part;
  return row;
}

// A part stays valid only while its tile is still a tile, still open, and still lists this exact
// part. Closing the tile therefore makes every part invalid, and clients see them as stale.
bool PartAccessible::isValid() const {
  if (!tile_->isValid() || !tile_->isTile() || !tile_->item().expanded)
    return false;
  for (const Part &p : tile_->children())
    if (p == part_)
      return true;
  return false;
}

QWindow *PartAccessible::window() const {
  return tile_->window();
}

QAccessibleInterface *PartAccessible::parent() const {
  return tile_;
}

// Texts are built from accessibleFieldRows, so they go through accessibleText rather than the
// on-screen escape. A choice speaks its label. A reveal speaks mostrar() or ocultar() plus the
// field label, picked by whether the row is masked. A field row speaks "label: value", or "label:
// <local label> value, <imported label> value" for a conflict.
QString PartAccessible::text(QAccessible::Text t) const {
  if (t != QAccessible::Name || !isValid())
    return {};
  const ConflictListModel::Item &item = tile_->item();
  if (part_.type == Part::Choice)
    return ConflictListModel::choices(item.section)[size_t(part_.index)].label;
  const auto rows = tile_->model()->accessibleFieldRows(item);
  const ConflictFieldRow &row = rows[size_t(part_.index)];
  const S &s = S::of();
  if (part_.type == Part::Reveal)
    return (row.masked ? OwnTexts::of().mostrar() : OwnTexts::of().ocultar()) + QLatin1Char(' ') + row.label;
  // A secret is never spoken until it is revealed.
  if (row.masked)
    return row.label;
  // A one-sided entry has a single value, so no column labels are spoken.
  if (item.section != ConflictSection::Conflicts)
    return row.label + QStringLiteral(": ") + row.local;
  return row.label + QStringLiteral(": ") + s.conflictLocalLabel() + QLatin1Char(' ') + row.local +
         QStringLiteral(", ") + s.conflictImportedLabel() + QLatin1Char(' ') + row.imported;
}

// Looks the part up in the delegate's layout of this row: a field row is fieldRows[i], a reveal is
// reveal[i], a choice is buttons[i]. An index outside the layout or a missing delegate gives an
// empty rect.
QRect PartAccessible::rect() const {
  if (!isValid())
    return {};
  auto *delegate = qobject_cast<ConflictTileDelegate *>(tile_->view()->itemDelegate());
  if (!delegate)
    return {};
  const auto l = delegate->layout(tile_->model()->index(tile_->row()));
  QRect r;
  const size_t i = size_t(part_.index);
  if (part_.type == Part::Head && i < l.fieldRows.size())
    r = l.fieldRows[i];
  else if (part_.type == Part::Reveal && i < l.reveal.size())
    r = l.reveal[i];
  else if (part_.type == Part::Choice && i < l.buttons.size())
    r = l.buttons[i];
  return r.isNull() ? QRect() : QRect(tile_->view()->viewport()->mapToGlobal(r.topLeft()), r.size());
}

QAccessible::Role PartAccessible::role() const {
  return part_.type == Part::Head ? QAccessible::StaticText : QAccessible::Button;
}

// A stale part reports only invalid. A live part takes offscreen from its tile row, and only
// reveal and choice parts go on to be focusable.
QAccessible::State PartAccessible::state() const {
  QAccessible::State s;
  if (!isValid()) {
    s.invalid = true;
    return s;
  }
  const QRect r = tile_->view()->visualRect(tile_->model()->index(tile_->row()));
  s.offscreen = !r.intersects(tile_->view()->viewport()->rect());
  if (part_.type == Part::Head)
    return s;
  s.focusable = true;
  const auto at = tile_->view()->keyboardPart();
  // Focused when the keyboard sits on this very part of this tile while the view has focus.
  s.focused = tile_->view()->hasFocus() && at && at->first == tile_->itemIndex() && at->second == part_;
  // A choice is checked when the tile's stored decision equals that button's decision.
  if (part_.type == Part::Choice) {
    s.checkable = true;
    s.checked = tile_->item().decision ==
                ConflictListModel::choices(tile_->item().section)[size_t(part_.index)].decision;
  }
  return s;
}

QStringList PartAccessible::actionNames() const {
  return {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::setFocusAction()};
}

// press goes through the same pressPart the keyboard uses. setFocus needs this part's position in
// the delegate's part list (head, reveals, choices), which is a different order from children(),
// so the position is searched for in partsOf.
void PartAccessible::doAction(const QString &action) {
  if (!isValid())
    return;
  ConflictListView *view = tile_->view();
  if (action == QAccessibleActionInterface::pressAction()) {
    view->pressPart(tile_->itemIndex(), part_);
  } else if (action == QAccessibleActionInterface::setFocusAction()) {
    const auto parts = view->partsOf(tile_->row());
    for (size_t i = 0; i < parts.size(); ++i)
      if (parts[i].first == part_)
        view->focusPart(tile_->itemIndex(), int(i));
  }
}

// Answers only for widgets whose class is named ConflictListView. Any other class gives nullptr,
// so Qt's other factories handle it.
QAccessibleInterface *listFactory(const QString &className, QObject *object) {
  if (className == QLatin1String("ConflictListView") && object && object->isWidgetType())
    return new ListAccessible(static_cast<ConflictListView *>(object));
  return nullptr;
}

// The query may be served by an interface Qt made earlier; the dynamic_cast returns null if it is
// not one of this file's lists.
ListAccessible *listOf(ConflictListView *view) {
  return dynamic_cast<ListAccessible *>(QAccessible::queryAccessibleInterface(view));
}

} // namespace

void installConflictListAccessibility() {
  // A function-local static is initialized once, even on concurrent first calls, so the factory is
  // installed once per process however many views are built.
  static const bool installed = [] {
    QAccessible::installFactory(listFactory);
    return true;
  }();
  (void)installed;
}

// Only a row that already has an interface gets events; nothing is made just to announce a change.
// A name change is sent, then a state change flagging expanded, collapsed and checked as changed,
// because a decision or an open/close may touch any of them.
void conflictListRowChanged(ConflictListView *view, int row) {
  ListAccessible *list = listOf(view);
  RowAccessible *iface = list ? list->made(row) : nullptr;
  if (!iface)
    return;
  QAccessibleEvent name(iface, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&name);
  QAccessibleStateChangeEvent state(iface, [] {
    QAccessible::State s;
    s.expanded = s.collapsed = s.checked = true;
    return s;
  }());
  QAccessible::updateAccessibility(&state);
}

// `part` indexes the delegate's part list. Part 0 is the head, and a Head part is the tile itself,
// so in that case focus is announced on the row. For example, part 2 being a Reveal makes or
// reuses that reveal's interface and announces focus on it. child() creates the row interface if
// it is missing.
void conflictListFocusMoved(ConflictListView *view, int row, int part) {
  ListAccessible *list = listOf(view);
  auto *tile = list ? static_cast<RowAccessible *>(list->child(row)) : nullptr;
  if (!tile)
    return;
  QAccessibleInterface *target = tile;
  const auto parts = view->partsOf(row);
  if (part > 0 && size_t(part) < parts.size() && parts[size_t(part)].first.type != Part::Head)
    target = tile->partInterface(parts[size_t(part)].first);
  QAccessibleEvent focus(target, QAccessible::Focus);
  QAccessible::updateAccessibility(&focus);
}
