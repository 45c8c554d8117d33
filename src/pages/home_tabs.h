#pragma once

#include "core/i18n/l10n.h"
#include "entry_views/entity_card.h"
#include "entry_views/entry_list_model.h"
#include "entry_views/tag_group_grid.h"
#include "widgets/app_icons.h"

#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class EntrySortOrder;
struct AppStores;
struct EntryKindView;
class QLabel;
class QStackedLayout;

// An entry of a tab's list while it is being built, with its position in
// its kind's store list.
struct EntryRef {
  const EntryKindView *view;
  const EntryCommon *entry;
  uint32_t index = 0;
  EntryKey key() const;
};

// The design of a home tab, one table row per tab; one view serves all five.
struct HomeTab {
  QString (S::*label)() const;
  AppIcons::Icon icon;
  std::vector<EntryKind> kinds; // gathered in this order (the grid's order)
  bool favoritesOnly;
  bool sortTogether;               // one mixed list sorted at once, kinds interleaved
  std::vector<EntryKind> sections; // the list's sections in order
  bool headings;                   // sections show their heading
  bool showEmptySections;          // an empty section shows its heading and the empty text
  bool wholeEmptyText;             // no entries at all: one centred text
  const char *emptyWord;           // the grid's empty word, not translated

  QString labelText() const { return (S::of().*label)(); }
};

enum HomeTabIndex { kFavoritos = 0, kCredenciales = 1, kDev = 2, kNotas = 3, kTodos = 4 };
const std::vector<HomeTab> &homeTabs();

// Whether `entry` matches the search text: one of its kind's search fields,
// lower-cased, holds the lower-cased text (not trimmed, accents kept).
bool matchesSearch(const EntryRef &entry, const QString &searchQuery);

// Sorts by the sort option: "Alfa Asc"/"Alfa Desc" by each entry's own
// kind's sort key, UTF-16 code units, case-sensitive; "Date Desc"/"Date Asc"
// by `modifiedAt`, entries without a date last; "None" keeps the order.
// Equal keys keep their order.
void sortEntries(std::vector<EntryRef> &entries, const QString &sortOption);

// The tab's entries: its kinds' store lists, favourites only where the tab
// says, filtered and sorted; in the grid's order. With `order`, sorted
// through the places it keeps.
std::vector<EntryRef> tabEntries(const HomeTab &tab, const AppStores &stores, const QString &searchQuery,
                                 const QString &sortOption, EntrySortOrder *order = nullptr);

// The list's rows for those entries, by reference: sections with headings
// and empty texts (the texts come second) as the tab says. No rows when the
// tab shows no list rows at all.
std::pair<std::vector<RowRef>, std::vector<QString>> tabRowRefs(const HomeTab &tab,
                                                                const std::vector<EntryRef> &entries);

// The card rows' entries in the stores' lists as they are now; null for a
// position once its list has changed.
EntryListModel::EntryAt storeEntries(const AppStores &stores);

// Every entry's tag names by its position in its store list: one read of the
// tags and one of the links, as typed values. Made again once a store has
// changed.
class EntryTagIndex {
public:
  // Throws what the database throws.
  static EntryTagIndex read(const AppStores &stores);
  // Whether the stores' lists are still those it was made from.
  bool matches(const AppStores &stores) const;
  // Groups in the order their first entry is met; see groupEntitiesByTags.
  TagGroups group(const std::vector<EntryRef> &entries, const QString &untaggedName) const;

private:
  std::vector<QString> names_; // by tag number
  // Per kind: the tags of entry i are tags_[offsets_[i]] up to tags_[offsets_[i + 1]].
  std::array<std::vector<uint32_t>, kKindCount> offsets_, tags_;
  std::array<uint64_t, kKindCount> revisions_{};
  // Every entry's key, kind after kind; entry i of kind k is number base_[k] + i.
  std::shared_ptr<const EntryKeyTable> keys_;
  std::array<uint32_t, kKindCount> base_{};
};

// The card of an entry, its actions reaching the kind's store under
// `context`; a card of an entry that is gone does nothing.
EntityCard entryCard(QWidget *context, const EntryKey &key);
std::optional<EntryRow> entryRow(const AppStores &stores, const EntryKey &key);

// One home tab: the list of cards in sections, or the tag group grid.
class HomeTabView : public QWidget {
  Q_OBJECT
public:
  HomeTabView(const HomeTab &tab, QWidget *parent = nullptr);

  // Builds again from the stores and the home screen's three values.
  // Grouping reads the tags from `tagIndex`, made when it is empty or stale;
  // sorting goes through `sortOrder`.
  void rebuild(const AppStores &stores, const QString &searchQuery, const QString &sortOption,
               bool groupByTags, std::optional<EntryTagIndex> *tagIndex = nullptr,
               EntrySortOrder *sortOrder = nullptr);
  // While the stores load: the loading state in place of any list or
  // empty text, and no count yet.
  void showLoading();
  bool showsLoading() const;
  // The number of entries the tab lists.
  int count() const { return count_; }
  const HomeTab &tab() const { return tab_; }

  EntityCardList *list() const { return list_; }
  EntryListModel *model() const { return model_; }
  TagGroupGrid *grid() const { return grid_; }
  // The centred text shown instead of the list, or empty.
  QString centredText() const;
  bool showsGrid() const;

private:
  const HomeTab &tab_;
  EntryListModel *model_;
  EntityCardList *list_;
  TagGroupGrid *grid_;
  QLabel *centred_;
  QWidget *loading_;
  QStackedLayout *stack_;
  int count_ = 0;
};
