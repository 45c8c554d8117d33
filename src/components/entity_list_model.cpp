/*
 * A flat Qt list model for entry lists. EntityRow's factories build heading rows, empty-text rows
 * and card rows. Cards copy their title, subtitle, star and quick-copy flag from an EntryKindView.
 * The model serves these through the display, accessibility and custom roles, and setRows replaces
 * them either with a repaint or with a full reset.
 */
#include "components/entity_list_model.h"

#include "components/entry_kind_view.h"

EntityRow EntityRow::heading(const QString &text) {
  EntityRow r;
  r.type = Type::Heading;
  r.title = text;
  return r;
}

EntityRow EntityRow::empty(const QString &text) {
  EntityRow r;
  r.type = Type::Empty;
  r.title = text;
  return r;
}

EntityRow EntityRow::card(const EntryKindView &view, const EntryCommon &entry) {
  EntityRow r;
  r.kind = view.kind;
  // An entry without an id gets an empty string.
  r.id = entry.id.value_or(std::string());
  r.title = view.title(entry);
  r.subtitle = view.subtitle(entry);
  r.isFavorite = entry.isFavorite;
  r.hasQuickCopy = view.quickCopy.has_value();
  return r;
}

int EntityListModel::rowCount(const QModelIndex &parent) const {
  // A list has no children: any valid parent gives 0 rows.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

const EntityRow *EntityListModel::rowAt(const QModelIndex &index) const {
  // An index from another model or out of range gives null, so data returns an empty QVariant.
  if (!index.isValid() || index.model() != this || index.row() < 0 ||
      index.row() >= static_cast<int>(rows_.size()))
    return nullptr;
  return &rows_[static_cast<size_t>(index.row())];
}

QVariant EntityListModel::data(const QModelIndex &index, int role) const {
  const EntityRow *r = rowAt(index);
  if (!r)
    return {};
  switch (role) {
  case Qt::DisplayRole:
    return r->title;
  case Qt::AccessibleTextRole:
    // Read as "title, subtitle", or the title alone when the subtitle is empty.
    return r->subtitle.isEmpty() ? r->title : r->title + QStringLiteral(", ") + r->subtitle;
  case TypeRole:
    return static_cast<int>(r->type);
  case KindRole:
    return static_cast<int>(r->kind);
  case IdRole:
    return QString::fromStdString(r->id);
  case SubtitleRole:
    return r->subtitle;
  case FavoriteRole:
    return r->isFavorite;
  case QuickCopyRole:
    return r->hasQuickCopy;
  default:
    return {};
  }
}

void EntityListModel::setRows(std::vector<EntityRow> rows) {
  // Rows match when type, kind and id agree at each position. For example, the same three cards
  // with one star toggled emit dataChanged for rows 0 to 2, while a removed or reordered card
  // causes a reset.
  bool sameShape = rows.size() == rows_.size();
  for (size_t i = 0; sameShape && i < rows.size(); ++i)
    sameShape = rows[i].type == rows_[i].type && rows[i].kind == rows_[i].kind && rows[i].id == rows_[i].id;
  if (sameShape) {
    rows_ = std::move(rows);
    // Going from empty to empty emits nothing.
    if (!rows_.empty())
      emit dataChanged(index(0), index(static_cast<int>(rows_.size()) - 1));
    return;
  }
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

int EntityListModel::cardCount() const {
  int n = 0;
  for (const EntityRow &r : rows_)
    n += r.type == EntityRow::Type::Card;
  return n;
}
