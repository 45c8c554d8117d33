#pragma once

#include "entry_views/entity_card.h"
#include "entry_views/entry_list_model.h"

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class QGridLayout;
class QLabel;
class QScrollArea;
class QStackedLayout;

// The keys of many entries in a few allocations (the ids share one text),
// numbered in the order they were added. Grouping tens of thousands of
// entries then copies numbers, not ids.
class EntryKeyTable {
public:
  void reserve(size_t count, size_t idBytes);
  uint32_t add(EntryKind kind, std::string_view id);
  size_t size() const { return kinds_.size(); }
  EntryKey at(uint32_t number) const;
  std::string_view id(uint32_t number) const {
    const uint32_t from = number == 0 ? 0 : ends_[number - 1];
    return std::string_view(ids_).substr(from, ends_[number] - from);
  }

private:
  std::vector<EntryKind> kinds_;
  std::vector<uint32_t> ends_; // where each id ends in ids_
  std::string ids_;
};

// A group: its name and its entries by number in the table of keys.
using TagGroup = std::pair<QString, std::vector<uint32_t>>;

// Groups in the order their first entry was met; an entry is in every
// group of its tags, in the order of its entries within each.
struct TagGroups {
  std::shared_ptr<const EntryKeyTable> keys;
  std::vector<TagGroup> list;
  // A group's entries as keys.
  std::vector<EntryKey> keysOf(const TagGroup &group) const;
};
using TagsOf = std::function<std::vector<QString>(const EntryKey &)>;

// Entries without tags go to `untaggedName`'s group, which takes its place
// at its first entry; a tag of that very name shares it.
TagGroups groupEntitiesByTags(const std::vector<EntryKey> &items, const TagsOf &tagsOf,
                              const QString &untaggedName);

// The modal sheet of one group: a blurred, dimmed page behind, a draggable
// panel with the group's cards. It follows the stores: its owner hands it
// fresh rows whenever they change.
class GroupSheet : public QWidget {
  Q_OBJECT
public:
  static constexpr double kInitial = 0.70, kMin = 0.30, kMax = 0.95;
  using RowOf = std::function<std::optional<EntryRow>(const EntryKey &)>;

  GroupSheet(QWidget *host, const QString &name, std::vector<EntryKey> entries, RowOf rowOf,
             EntityCardList::CardBuilder cardFor);

  // Rows again from the stores: deleted entries leave, stars follow.
  void refresh();
  // Moves the panel's top edge to this fraction of the window height, held
  // between kMin and kMax.
  void setExtent(double fraction);
  double extent() const { return extent_; }
  EntityCardList *list() const { return list_; }
  QWidget *panel() const { return panel_; }
  void dismiss();

protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  void grabBackdrop();
  void place();

  QString name_;
  std::vector<EntryKey> entries_;
  RowOf rowOf_;
  EntryListModel *model_ = nullptr;
  EntityCardList *list_ = nullptr;
  QWidget *panel_ = nullptr;
  QWidget *handle_ = nullptr;
  QPixmap backdrop_;
  double extent_ = kInitial;
  std::optional<double> dragFrom_;
  double dragExtent_ = 0;
};

// How a tile writes a group's name in `width` pixels: at most two lines,
// broken between words or, for one long word, anywhere; what does not fit
// ends the second line in an ellipsis.
QStringList groupTileLines(const QString &name, const QFont &font, int width);

// A tab's entries grouped by tag: one tile per group with its count; a tile
// opens the group's sheet. It knows nothing of entry kinds: the tab hands it
// the entries, their tags and how to build their rows and cards.
class TagGroupGrid : public QWidget {
  Q_OBJECT
public:
  explicit TagGroupGrid(QWidget *parent = nullptr);

  // A new build: regroups at once. A grouping that fails keeps the previous
  // tiles and shows `error` instead when there were none.
  void setItems(const std::vector<EntryKey> &items, const TagsOf &tagsOf, GroupSheet::RowOf rowOf,
                EntityCardList::CardBuilder cardFor, const QString &emptyLabel);
  // The same with the groups already made.
  void setGroups(TagGroups groups, GroupSheet::RowOf rowOf, EntityCardList::CardBuilder cardFor,
                 const QString &emptyLabel);
  void showError(const QString &error);
  // Where the sheet opens: the page it covers (the window when unset).
  void setSheetHost(QWidget *host) { host_ = host; }

  const std::vector<TagGroup> &groups() const { return groups_.list; }
  QList<QWidget *> tiles() const;
  GroupSheet *openGroup(int index);
  GroupSheet *sheet() const { return sheet_; }
  QString messageText() const;

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  void rebuildTiles();
  void sizeTiles();

  TagGroups groups_;
  GroupSheet::RowOf rowOf_;
  EntityCardList::CardBuilder cardFor_;
  QPointer<QWidget> host_;
  QPointer<GroupSheet> sheet_;
  QStackedLayout *stack_;
  QLabel *message_;
  QScrollArea *scroll_;
  QWidget *gridHost_;
  QGridLayout *grid_;
  QList<QWidget *> tiles_;
  std::vector<std::pair<QString, size_t>> shown_; // what the tiles show now
};
