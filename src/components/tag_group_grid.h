#pragma once

#include "components/entity_card.h"
#include "components/entity_list_model.h"

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

class QGridLayout;
class QLabel;
class QScrollArea;
class QStackedLayout;

// Groups in the order their first entry was met; an entry is in every
// group of its tags, in the order of its entries within each.
using TagGroups = std::vector<std::pair<QString, std::vector<EntryKey>>>;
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
  using RowOf = std::function<std::optional<EntityRow>(const EntryKey &)>;

  GroupSheet(QWidget *host, const QString &name, std::vector<EntryKey> entries, RowOf rowOf,
             EntityCardList::CardBuilder cardFor);

  // Rows again from the stores: deleted entries leave, stars follow.
  void refresh();
  // Moves the panel's top edge to this fraction of the window height, held
  // between kMin and kMax.
  void setExtent(double fraction);
  double extent() const { return extent_; }
  QString groupName() const { return name_; }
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
  EntityListModel *model_ = nullptr;
  EntityCardList *list_ = nullptr;
  QWidget *panel_ = nullptr;
  QWidget *handle_ = nullptr;
  QPixmap backdrop_;
  double extent_ = kInitial;
  std::optional<double> dragFrom_;
  double dragExtent_ = 0;
};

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

  const TagGroups &groups() const { return groups_; }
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
