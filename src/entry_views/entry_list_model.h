#pragma once

#include "core/model/entry_model.h"

#include <QAbstractListModel>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct EntryKindView;

// An entry as the lists name it: its kind and id.
struct EntryKey {
  EntryKind kind;
  std::string id;
  bool operator==(const EntryKey &) const = default;
};

// One row of an entry list: a section heading, a section's empty text, or a
// card. Cards carry what they paint; their actions read the store by id.
struct EntryRow {
  enum class Type { Heading, Empty, Card };
  Type type = Type::Card;
  EntryKind kind = EntryKind::Credential;
  std::string id;
  QString title; // the heading's or empty text's text, or the card's title
  QString subtitle;
  bool isFavorite = false;
  bool hasQuickCopy = false;

  static EntryRow heading(const QString &text);
  static EntryRow empty(const QString &text);
  static EntryRow card(const EntryKindView &view, const EntryCommon &entry);
  EntryKey key() const { return {kind, id}; }
};

// A row by reference: a heading or empty text (an index into the model's
// texts), or a card (its entry's position in the kind's store list).
struct RowRef {
  EntryRow::Type type = EntryRow::Type::Card;
  EntryKind kind = EntryKind::Credential;
  uint32_t index = 0;
  bool operator==(const RowRef &) const = default;
};

// The rows of one list view. Cards are painted by EntityCardDelegate.
class EntryListModel : public QAbstractListModel {
  Q_OBJECT
public:
  enum Role {
    TypeRole = Qt::UserRole + 1,
    KindRole,
    IdRole,
    SubtitleRole,
    FavoriteRole,
    QuickCopyRole,
  };

  using QAbstractListModel::QAbstractListModel;
  // The rows' texts, a note's preview among them, are wiped with the model.
  ~EntryListModel() override;

  int rowCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

  // The entry of a card row, or null when its list has changed since the
  // rows were made (until they are made again).
  using EntryAt = std::function<const EntryCommon *(EntryKind kind, uint32_t index)>;

  // New rows. The same rows in the same order with other texts or stars
  // only repaint, so the view keeps its place; anything else resets.
  void setRows(std::vector<EntryRow> rows);
  // The same over the stores' lists: only the rows' references are kept;
  // what a row shows is read from its entry when the view asks for it.
  void setRowRefs(std::vector<RowRef> refs, std::vector<QString> texts, EntryAt entryAt);
  // Every row made out (tests, tools); rowAt makes one, valid until a few
  // more calls.
  const std::vector<EntryRow> &rows() const;
  const EntryRow *rowAt(const QModelIndex &index) const;
  // Card rows only.
  int cardCount() const;

private:
  int size() const;
  std::optional<EntryRow> rowOf(size_t i) const;
  void replace(const std::function<bool()> &sameShape, const std::function<void()> &take);

  bool byRef_ = false;
  mutable std::vector<EntryRow> rows_; // made rows, or the cache of rows()
  mutable bool cacheValid_ = false;
  std::vector<RowRef> refs_;
  std::vector<QString> texts_;
  EntryAt entryAt_;
  mutable std::array<EntryRow, 4> scratch_;
  mutable size_t nextScratch_ = 0;
};
