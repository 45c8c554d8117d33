/*
 * Serves an entry list to Qt views in one of two modes: rows made in full by setRows, or
 * references into the stores' lists by setRowRefs, where a card's texts are read from its entry
 * only when the view asks. Both setters go through replace, which repaints in place when the new
 * rows have the same shape and resets the model otherwise. In reference mode, rowAt makes rows
 * into a ring of four scratch slots and rows() builds a cache once per setRowRefs. Texts of rows
 * that are dropped or overwritten are wiped first.
 */
#include "entry_views/entry_list_model.h"
#include "ui/secret_text.h"

#include "entry_views/entry_kind_view.h"

EntryRow EntryRow::heading(const QString &text) {
  EntryRow r;
  r.type = Type::Heading;
  r.title = text;
  return r;
}

EntryRow EntryRow::empty(const QString &text) {
  EntryRow r;
  r.type = Type::Empty;
  r.title = text;
  return r;
}

EntryRow EntryRow::card(const EntryKindView &view, const EntryCommon &entry) {
  EntryRow r;
  r.kind = view.kind;
  // An entry without an id gives a card with an empty id.
  r.id = entry.id.value_or(std::string());
  r.title = view.title(entry);
  r.subtitle = view.subtitle(entry);
  r.isFavorite = entry.isFavorite;
  r.hasQuickCopy = view.quickCopy.has_value();
  return r;
}

namespace {

// Wipes the texts of rows that nothing else shares.
template <class Rows> void wipeTexts(Rows &rows) {
  for (EntryRow &r : rows) {
    SecretText::wipeUnshared(r.title, 1);
    SecretText::wipeUnshared(r.subtitle, 1);
  }
}

} // namespace

int EntryListModel::size() const {
  // In reference mode this counts references, including cards whose entry may since have gone.
  return static_cast<int>(byRef_ ? refs_.size() : rows_.size());
}

int EntryListModel::rowCount(const QModelIndex &parent) const {
  // A flat list: any valid parent has no children.
  return parent.isValid() ? 0 : size();
}

// Requires i < refs_.size(). Headings and empty rows take their text from texts_[index]; a card
// gives none when entryAt_ is unset or no longer finds its entry.
std::optional<EntryRow> EntryListModel::rowOf(size_t i) const {
  const RowRef &ref = refs_[i];
  if (ref.type != EntryRow::Type::Card)
    return ref.type == EntryRow::Type::Heading ? EntryRow::heading(texts_[ref.index])
                                               : EntryRow::empty(texts_[ref.index]);
  const EntryCommon *e = entryAt_ ? entryAt_(ref.kind, ref.index) : nullptr;
  if (!e)
    return std::nullopt;
  return EntryRow::card(entryKindView(ref.kind), *e);
}

const EntryRow *EntryListModel::rowAt(const QModelIndex &index) const {
  // Indexes of another model or outside the rows give null.
  if (!index.isValid() || index.model() != this || index.row() < 0 || index.row() >= size())
    return nullptr;
  const size_t i = static_cast<size_t>(index.row());
  if (!byRef_)
    return &rows_[i];
  std::optional<EntryRow> row = rowOf(i);
  if (!row)
    return nullptr;
  // The returned row lives in one of four slots and is overwritten four calls later; for example,
  // the fifth call reuses the first slot. The slot's old texts are wiped before they are replaced.
  EntryRow &slot = scratch_[nextScratch_++ % scratch_.size()];
  SecretText::wipeUnshared(slot.title, 1);
  SecretText::wipeUnshared(slot.subtitle, 1);
  slot = std::move(*row);
  return &slot;
}

const std::vector<EntryRow> &EntryListModel::rows() const {
  // Cards whose entry is gone are skipped, so in reference mode this vector can be shorter than
  // rowCount().
  if (byRef_ && !cacheValid_) {
    wipeTexts(rows_);
    rows_.clear();
    rows_.reserve(refs_.size());
    for (size_t i = 0; i < refs_.size(); ++i)
      if (auto row = rowOf(i))
        rows_.push_back(std::move(*row));
    cacheValid_ = true;
  }
  return rows_;
}

QVariant EntryListModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.model() != this || index.row() < 0 || index.row() >= size())
    return {};
  const size_t i = static_cast<size_t>(index.row());
  // Card rows in reference mode answer from the entry itself; type and kind need no lookup.
  if (byRef_ && refs_[i].type == EntryRow::Type::Card) {
    // Read from the entry: nothing is made for rows that are not shown.
    const RowRef &ref = refs_[i];
    if (role == TypeRole)
      return static_cast<int>(ref.type);
    if (role == KindRole)
      return static_cast<int>(ref.kind);
    const EntryCommon *e = entryAt_ ? entryAt_(ref.kind, ref.index) : nullptr;
    if (!e)
      return {};
    const EntryKindView &view = entryKindView(ref.kind);
    switch (role) {
    case Qt::DisplayRole:
      return view.title(*e);
    case Qt::AccessibleTextRole: {
      const QString subtitle = view.subtitle(*e);
      return subtitle.isEmpty() ? view.title(*e) : view.title(*e) + QStringLiteral(", ") + subtitle;
    }
    case IdRole:
      return QString::fromStdString(e->id.value_or(std::string()));
    case SubtitleRole:
      return view.subtitle(*e);
    case FavoriteRole:
      return e->isFavorite;
    case QuickCopyRole:
      return view.quickCopy.has_value();
    default:
      return {};
    }
  }
  // Rows held in full, and headings or empty rows in reference mode, go through rowAt, which makes
  // a scratch row in reference mode.
  const EntryRow *r = rowAt(index);
  if (!r)
    return {};
  switch (role) {
  case Qt::DisplayRole:
    return r->title;
  case Qt::AccessibleTextRole:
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

void EntryListModel::replace(const std::function<bool()> &sameShape, const std::function<void()> &take) {
  // sameShape runs before take because take moves the new data in. With the same shape, one
  // dataChanged over all rows keeps the view's scroll position; an empty list emits nothing.
  if (sameShape()) {
    take();
    if (size() > 0)
      emit dataChanged(index(0), index(size() - 1));
    return;
  }
  beginResetModel();
  take();
  endResetModel();
}

EntryListModel::~EntryListModel() {
  wipeTexts(rows_);
  wipeTexts(scratch_);
}

void EntryListModel::setRows(std::vector<EntryRow> rows) {
  replace(
      [&] {
        // The same shape here means not in reference mode, the same count, and the same type, kind
        // and id at each position; a changed title or star then only repaints.
        if (byRef_ || rows.size() != rows_.size())
          return false;
        for (size_t i = 0; i < rows.size(); ++i)
          if (rows[i].type != rows_[i].type || rows[i].kind != rows_[i].kind || rows[i].id != rows_[i].id)
            return false;
        return true;
      },
      [&] {
        // Switching back to held rows drops the references and the entry reader.
        byRef_ = false;
        refs_.clear();
        texts_.clear();
        entryAt_ = nullptr;
        wipeTexts(rows_);
        rows_ = std::move(rows);
      });
}

void EntryListModel::setRowRefs(std::vector<RowRef> refs, std::vector<QString> texts, EntryAt entryAt) {
  // Only element-wise equal references count as the same shape; the heading texts are not
  // compared, so new texts alone only repaint.
  replace([&] { return byRef_ && refs == refs_; },
          [&] {
            byRef_ = true;
            refs_ = std::move(refs);
            texts_ = std::move(texts);
            entryAt_ = std::move(entryAt);
            wipeTexts(rows_);
            rows_.clear();
            // The next rows() call rebuilds its cache from the new references.
            cacheValid_ = false;
          });
}

int EntryListModel::cardCount() const {
  int n = 0;
  // Counted from the references, so cards whose entry is gone are still counted.
  if (byRef_) {
    for (const RowRef &r : refs_)
      n += r.type == EntryRow::Type::Card;
    return n;
  }
  for (const EntryRow &r : rows_)
    n += r.type == EntryRow::Type::Card;
  return n;
}
