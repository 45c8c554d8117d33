#pragma once

#include "database/entry_model.h"

#include <QAbstractListModel>
#include <QString>
#include <string>
#include <vector>

struct EntryKindView;

// An entry as the lists name it: its kind and id.
struct EntryKey {
  EntityKind kind;
  std::string id;
  bool operator==(const EntryKey &) const = default;
};

// One row of an entry list: a section heading, a section's empty text, or a
// card. Cards carry what they paint; their actions read the store by id.
struct EntityRow {
  enum class Type { Heading, Empty, Card };
  Type type = Type::Card;
  EntityKind kind = EntityKind::Credential;
  std::string id;
  QString title; // the heading's or empty text's text, or the card's title
  QString subtitle;
  bool isFavorite = false;
  bool hasQuickCopy = false;

  static EntityRow heading(const QString &text);
  static EntityRow empty(const QString &text);
  static EntityRow card(const EntryKindView &view, const EntryCommon &entry);
  EntryKey key() const { return {kind, id}; }
};

// The rows of one list view. Cards are painted by EntityCardDelegate.
class EntityListModel : public QAbstractListModel {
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

  int rowCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

  // New rows. The same rows in the same order with other texts or stars
  // only repaint, so the view keeps its place; anything else resets.
  void setRows(std::vector<EntityRow> rows);
  const std::vector<EntityRow> &rows() const { return rows_; }
  const EntityRow *rowAt(const QModelIndex &index) const;
  // Card rows only.
  int cardCount() const;

private:
  std::vector<EntityRow> rows_;
};
