/*
 * Builds what each home tab shows from the entry stores. tabEntries gathers a tab's kinds, drops
 * non-favourites where the tab asks and entries the search rejects, then sorts per kind or all at
 * once. tabRowRefs turns those entries into heading, card and empty-text rows for the list model,
 * and EntryTagIndex maps the same entries into tag groups for the grid. Entries travel as EntryRef
 * (a view, an entry and its position in its kind's store list), and rows and groups refer back to
 * that position. HomeTabView stacks a list, a centred text, a grid and a loading page, and each
 * rebuild picks one of them.
 */
#include "pages/home_tabs.h"

#include "core/providers/app_stores.h"
#include "core/util/local_time.h"
#include "entry_views/entry_kind_view.h"
#include "entry_views/tag_group_grid.h"
#include "pages/entry_sort_order.h"
#include "pages/page_routes.h"
#include "ui/app_shell.h"
#include "ui/app_style.h"
#include "ui/snack_bar.h"
#include "ui/user_error.h"
#include "widgets/circular_progress.h"

#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <string_view>
#include <unordered_map>

namespace {

using Icon = AppIcons::Icon;

// Sorts the keys together with the entries' positions: each comparison
// then finds both keys side by side instead of looking them up.
template <class Key> void sortByKey(std::vector<EntryRef> &entries, std::vector<Key> keys, auto less) {
  // Each key is paired with its entry's position as a 32-bit number, so `keys` must hold exactly
  // one key per entry, in the entries' order; the keys are moved in, not copied.
  std::vector<std::pair<Key, uint32_t>> order;
  order.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i)
    order.emplace_back(std::move(keys[i]), static_cast<uint32_t>(i));
  // stable_sort keeps entries with equal keys in their incoming order, which sortEntries promises,
  // and the comparison reads only the keys.
  std::stable_sort(order.begin(), order.end(),
                   [&](const auto &a, const auto &b) { return less(a.first, b.first); });
  std::vector<EntryRef> sorted;
  sorted.reserve(entries.size());
  for (const auto &[key, i] : order)
    sorted.push_back(entries[i]);
  entries = std::move(sorted);
}

// How many entries ahead a walk over a list asks for their texts: tens of
// thousands of entries' texts lie far apart in memory, and fetching them in
// turn would wait on each.
constexpr size_t kAhead = 8;

// Only a hint to the processor where GCC or Clang builtins exist: it pulls the start of the text
// into cache early and changes no result; elsewhere it does nothing.
void prefetch(const std::optional<std::string> &text) {
#if defined(__GNUC__)
  if (text)
    __builtin_prefetch(text->data());
#else
  (void)text;
#endif
}

// The code point starting at s[at], or none for a broken sequence.
std::optional<uint32_t> codePointAt(std::string_view s, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(at);
  // The sequence length comes from the lead byte: below 0x80 one byte, 110xxxxx two, 1110xxxx
  // three, 11110xxx four; a continuation byte or any other lead gives 0.
  const size_t n = lead < 0x80           ? 1
                   : (lead >> 5) == 0x6  ? 2
                   : (lead >> 4) == 0xE  ? 3
                   : (lead >> 3) == 0x1E ? 4
                                         : 0;
  // A sequence cut off by the end of the text counts as broken too.
  if (n == 0 || at + n > s.size())
    return std::nullopt;
  // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
  uint32_t cp = n == 1 ? lead : lead & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80)
      return std::nullopt;
    // Each continuation byte adds six bits; for C3 A9, (0x03 << 6) | 0x29 gives U+00E9.
    cp = (cp << 6) | (byte(at + i) & 0x3F);
  }
  return cp;
}

// UTF-8 texts compared by their UTF-16 code units, as QString::compare does
// it, without converting them. The two orders differ only where a code point
// beyond U+FFFF (a surrogate pair) meets one from U+E000 to U+FFFF.
int compareUtf16(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  size_t i = 0;
  // The shared prefix is skipped, since equal bytes also mean equal UTF-16 units over that
  // stretch.
  while (i < n && a[i] == b[i])
    ++i;
  // One text is a prefix of the other: the shorter sorts first, and equal texts give 0.
  if (i == n)
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
  const auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
  // The two orders can only part where both differing bytes belong to multi-byte sequences; an
  // ASCII byte sorts below every non-ASCII one in both orders.
  if (ca >= 0x80 && cb >= 0x80) {
    size_t start = i;
    // The differing byte may sit inside a sequence, so step back to its lead byte; because the
    // prefix is shared, that position is the lead in both texts.
    while (start > 0 && (static_cast<unsigned char>(a[start]) & 0xC0) == 0x80)
      --start;
    // If either sequence is broken, the byte comparison at the end decides.
    const auto pa = codePointAt(a, start), pb = codePointAt(b, start);
    if (pa && pb) {
      // The first two UTF-16 units of each, as one number.
      const auto units = [](uint32_t cp) -> uint32_t {
        // A BMP code point is a single unit, placed in the high half so it compares against a
        // surrogate pair's first unit.
        if (cp < 0x10000)
          return cp << 16;
        cp -= 0x10000;
        // A supplementary code point becomes a high and a low surrogate: U+1F600 gives 0xD83D and
        // 0xDE00, so 0xD83DDE00, which sorts before U+FFFD's 0xFFFD0000 even though its UTF-8 lead
        // F0 is above EF.
        return ((0xD800 + (cp >> 10)) << 16) | (0xDC00 + (cp & 0x3FF));
      };
      const uint32_t ua = units(*pa), ub = units(*pb);
      if (ua != ub)
        return ua < ub ? -1 : 1;
    }
  }
  // In every other case, UTF-8 byte order already equals UTF-16 unit order.
  return ca < cb ? -1 : 1;
}

// A failing store operation is reported instead of passing unseen.
void reportFailure(const std::exception &e) {
  SnackBar::show(userErrorText(e)); // never the engine's own text
}

} // namespace

EntryKey EntryRef::key() const {
  // An entry without an id gets an empty id in its key.
  return {view->kind, entry->id.value_or(std::string())};
}

namespace {
// The kinds of a home group, in the lists' order.
std::vector<EntryKind> kindsOf(HomeGroup group) {
  std::vector<EntryKind> kinds;
  for (EntryKind k : kindsInListOrder())
    if (kindInfo(k).homeGroup == group)
      kinds.push_back(k);
  return kinds;
}
} // namespace

const std::vector<HomeTab> &homeTabs() {
  const std::vector<EntryKind> &all = kindsInListOrder();
  // Built once, on the first call. The columns follow HomeTab's fields in order: label, icon,
  // kinds, favoritesOnly, sortTogether, sections, headings, showEmptySections, wholeEmptyText,
  // emptyWord. The rows' order is the tab order and must match HomeTabIndex.
  static const std::vector<HomeTab> tabs = {
      {&S::tabFavoritos, Icon::Star, all, true, false, kindsInSectionOrder(), true, false, true, "favoritos"},
      {&S::tabSesiones, Icon::Lock, kindsOf(HomeGroup::Logins), false, false, kindsOf(HomeGroup::Logins),
       false, false, false, "credenciales"},
      {&S::tabDev, Icon::Code, kindsOf(HomeGroup::Dev), false, false, kindsOf(HomeGroup::Dev), true, true,
       false, "dev"},
      {&S::tabNotas, Icon::StickyNote, kindsOf(HomeGroup::Notes), false, false, kindsOf(HomeGroup::Notes),
       false, false, false, "notas"},
      {&S::tabTodos, Icon::List, all, false, true, all, true, false, true, "elementos"},
  };
  return tabs;
}

bool matchesSearch(const EntryRef &entry, const QString &searchQuery) {
  // A SearchQuery is built from the text on each call; tabEntries builds one per call for the
  // whole tab instead.
  return entry.view->matches(*entry.entry, SearchQuery(searchQuery));
}

void sortEntries(std::vector<EntryRef> &entries, const QString &sortOption) {
  // Options are matched only by prefix and suffix: an option starting with neither "Alfa" nor
  // "Date", such as "None", leaves the order unchanged.
  if (sortOption.startsWith(QLatin1String("Alfa"))) {
    const bool asc = sortOption.endsWith(QLatin1String("Asc"));
    std::vector<std::string_view> keys;
    keys.reserve(entries.size());
    // The keys are string_views, so what they view must stay valid until sortByKey returns.
    for (const EntryRef &e : entries)
      keys.push_back(e.view->sortField(*e.entry));
    sortByKey(entries, std::move(keys), [asc](std::string_view a, std::string_view b) {
      // Descending swaps the arguments instead of negating the result, so equal keys still keep
      // their order under the stable sort.
      return asc ? compareUtf16(a, b) < 0 : compareUtf16(b, a) < 0;
    });
  } else if (sortOption.startsWith(QLatin1String("Date"))) {
    const bool newestFirst = sortOption.endsWith(QLatin1String("Desc"));
    // One number per entry, smallest first: the date or its negation, and
    // past every date (which are far from the ends of the range) when there
    // is none, so undated entries come last either way.
    std::vector<int64_t> keys;
    keys.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      if (i + kAhead < entries.size())
        prefetch(entries[i + kAhead].entry->modifiedAt);
      const std::optional<std::string> &modified = entries[i].entry->modifiedAt;
      // A missing or unparsable date yields no key.
      const std::optional<int64_t> date = modified ? localDateKey(*modified) : std::nullopt;
      // With Desc, dates 10, 20 and none give keys -10, -20 and INT64_MAX, so the order is 20, 10,
      // then the undated entry; with Asc the keys are 10, 20 and INT64_MAX.
      keys.push_back(!date ? INT64_MAX : newestFirst ? -*date : *date);
    }
    sortByKey(entries, std::move(keys), std::less<int64_t>());
  }
}

std::vector<EntryRef> tabEntries(const HomeTab &tab, const AppStores &stores, const QString &searchQuery,
                                 const QString &sortOption, EntrySortOrder *order) {
  // With an EntrySortOrder the sort goes through it; without one, sortEntries sorts directly.
  const auto sortPart = [&](std::vector<EntryRef> &part) {
    if (order)
      order->sort(part, stores, sortOption);
    else
      sortEntries(part, sortOption);
  };
  const SearchQuery query(searchQuery);
  size_t total = 0;
  for (EntryKind kind : tab.kinds)
    total += entryKindView(kind).count(stores);
  std::vector<EntryRef> all;
  all.reserve(total);
  for (EntryKind kind : tab.kinds) {
    const EntryKindView &view = entryKindView(kind);
    const size_t first = all.size();
    const size_t n = view.count(stores);
    // Search fields are prefetched only when there is a query to test them against.
    const bool ahead = !query.isEmpty();
    for (size_t i = 0; i < n; ++i) {
      // Two prefetch distances: the entry 2*kAhead ahead gets the call with false and the one
      // kAhead ahead with true, so each entry is asked for twice before it is tested.
      if (ahead && i + 2 * kAhead < n)
        view.prefetchSearchFields(view.at(stores, i + 2 * kAhead), false);
      if (ahead && i + kAhead < n)
        view.prefetchSearchFields(view.at(stores, i + kAhead), true);
      const EntryCommon &e = view.at(stores, i);
      // The favourites filter runs before the search test, so dropped entries never pay for
      // matching.
      if (tab.favoritesOnly && !e.isFavorite)
        continue;
      // The stored index is the entry's position in its store list, which rows and tag groups
      // resolve later.
      if (view.matches(e, query))
        all.push_back({&view, &e, static_cast<uint32_t>(i)});
    }
    // Per-kind sorting sorts each kind's slice, from `first` to the end, on its own, so kinds stay
    // in tab.kinds order; "None" skips it.
    if (!tab.sortTogether && !sortOption.startsWith(QLatin1String("None"))) {
      // The slice is copied out, sorted, and copied back to the same place; sorting never changes
      // its size.
      std::vector<EntryRef> part(all.begin() + static_cast<std::ptrdiff_t>(first), all.end());
      sortPart(part);
      std::copy(part.begin(), part.end(), all.begin() + static_cast<std::ptrdiff_t>(first));
    }
  }
  // A mixed tab sorts all its kinds at once, interleaving them. This runs for any option, so what
  // "None" does here is left to sortPart.
  if (tab.sortTogether)
    sortPart(all);
  return all;
}

std::pair<std::vector<RowRef>, std::vector<QString>> tabRowRefs(const HomeTab &tab,
                                                                const std::vector<EntryRef> &entries) {
  std::vector<RowRef> rows;
  std::vector<QString> texts;
  // No entries and no empty sections to show: no rows and no texts.
  if (entries.empty() && !tab.showEmptySections)
    return {};
  rows.reserve(entries.size() + 2 * tab.sections.size());
  for (EntryKind kind : tab.sections) {
    const EntryKindView &view = entryKindView(kind);
    const size_t before = rows.size();
    if (tab.headings) {
      // Heading and empty rows carry an index into `texts`, while card rows carry the entry's
      // store position.
      rows.push_back({EntryRow::Type::Heading, kind, static_cast<uint32_t>(texts.size())});
      texts.push_back(view.headingText());
    }
    bool any = false;
    for (const EntryRef &e : entries) {
      // Entries are matched to a section by their view's address. Each section scans all entries,
      // so cards keep the entries' order within a section, and an entry whose kind is not among
      // the sections gets no row.
      if (e.view != &view)
        continue;
      any = true;
      rows.push_back({EntryRow::Type::Card, kind, e.index});
    }
    if (!any) {
      if (tab.showEmptySections) {
        // The empty row goes below the section's heading in place of cards.
        rows.push_back({EntryRow::Type::Empty, kind, static_cast<uint32_t>(texts.size())});
        texts.push_back(S::of().noHayElementos(view.headingText()));
      } else {
        // Shrinking back to `before` also removes the heading pushed for this section.
        rows.resize(before); // the section is left out
      }
    }
  }
  return {std::move(rows), std::move(texts)};
}

EntryListModel::EntryAt storeEntries(const AppStores &stores) {
  // Each kind's revision at the moment the rows are made; the returned function compares against
  // these.
  std::array<uint64_t, kKindCount> revisions{};
  for (EntryKind kind : kAllKinds)
    revisions[size_t(kind)] = entryKindView(kind).revision(stores);
  // The function keeps a plain pointer, so the stores must outlive it.
  const AppStores *s = &stores;
  return [s, revisions](EntryKind kind, uint32_t index) -> const EntryCommon * {
    const EntryKindView &view = entryKindView(kind);
    // A changed revision, or a position past the list's end, yields null instead of whatever entry
    // now sits at that position.
    if (view.revision(*s) != revisions[size_t(kind)] || index >= view.count(*s))
      return nullptr;
    return &view.at(*s, index);
  };
}

EntryTagIndex EntryTagIndex::read(const AppStores &stores) {
  EntryTagIndex index;
  // Every entry's key; the tags are found by the ids in it.
  size_t total = 0;
  for (EntryKind k : kAllKinds)
    total += entryKindView(k).count(stores);
  auto keys = std::make_shared<EntryKeyTable>();
  keys->reserve(total, total * 32);
  // Entries without an id are still added, with an empty id, so there stays exactly one key per
  // position.
  static const std::string kNoId;
  for (EntryKind k : kAllKinds) {
    const EntryKindView &view = entryKindView(k);
    // base_[k] is the number of kind k's first entry; for example, if the first kind has 120
    // entries, the second kind starts at 120.
    index.base_[size_t(k)] = static_cast<uint32_t>(keys->size());
    const size_t n = view.count(stores);
    for (size_t i = 0; i < n; ++i) {
      const EntryCommon &e = view.at(stores, i);
      keys->add(k, e.id ? std::string_view(*e.id) : std::string_view(kNoId));
    }
    index.revisions_[size_t(k)] = view.revision(stores);
  }
  // One id list per kind, indexed by the kind's number and read back from the key table instead of
  // the stores.
  std::vector<TagLinkIndex::List> lists(std::size(kAllKinds));
  for (EntryKind k : kAllKinds) {
    TagLinkIndex::List &list = lists[size_t(k)];
    const EntryKindView &view = entryKindView(k);
    list.entityType = view.entityType;
    const uint32_t base = index.base_[size_t(k)];
    const size_t n = view.count(stores);
    list.ids.reserve(n);
    for (size_t i = 0; i < n; ++i)
      list.ids.push_back(keys->id(base + static_cast<uint32_t>(i)));
  }
  // One call resolves every kind's links; the result's lists are indexed the same way as `lists`.
  TagLinkIndex links = stores.tags.linkIndex(lists);
  index.keys_ = std::move(keys);
  index.names_.reserve(links.names.size());
  for (const std::string &name : links.names)
    index.names_.push_back(QString::fromStdString(name));
  for (EntryKind k : kAllKinds) {
    // offsets_[k] holds one more item than kind k has entries, which matches relies on.
    index.offsets_[size_t(k)] = std::move(links.lists[size_t(k)].offsets);
    index.tags_[size_t(k)] = std::move(links.lists[size_t(k)].tags);
  }
  return index;
}

bool EntryTagIndex::matches(const AppStores &stores) const {
  for (EntryKind k : kAllKinds) {
    const EntryKindView &view = entryKindView(k);
    // The index is stale once any kind's revision differs or its entry count no longer equals
    // offsets size minus one; for example, 3 entries need 4 offsets.
    if (view.revision(stores) != revisions_[size_t(k)] ||
        view.count(stores) + 1 != offsets_[size_t(k)].size())
      return false;
  }
  return true;
}

TagGroups EntryTagIndex::group(const std::vector<EntryRef> &entries, const QString &untaggedName) const {
  TagGroups groups;
  groups.keys = keys_;
  // Group numbers by tag number; the untagged group shares a tag of its name.
  std::vector<int> groupOf(names_.size() + 1, -1);
  // If a tag is named exactly like untaggedName, untagged entries join that tag's group instead of
  // one of their own.
  size_t untagged = names_.size();
  for (size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == untaggedName)
      untagged = i;
  // A group is created the first time its tag number is met, so groups appear in the order their
  // first entry is met; later entries only append their number.
  auto add = [&](size_t nameNo, const QString &name, uint32_t number) {
    int &g = groupOf[nameNo];
    if (g < 0) {
      g = static_cast<int>(groups.list.size());
      groups.list.push_back({name, {}});
    }
    groups.list[size_t(g)].second.push_back(number);
  };
  for (const EntryRef &e : entries) {
    const size_t k = size_t(e.view->kind);
    const std::vector<uint32_t> &offsets = offsets_[k];
    if (e.index + 1 >= offsets.size())
      continue; // not in the lists the index was made from
    // The entry's global key number: base 120 and position 5 give 125.
    const uint32_t number = base_[k] + e.index;
    const uint32_t from = offsets[e.index], to = offsets[e.index + 1];
    // from == to means the entry has no tags; for example, offsets 4 and 4 put it in the untagged
    // group.
    if (from == to)
      add(untagged, untaggedName, number);
    // An entry with several tags joins each of their groups, so its number can appear in more than
    // one group.
    for (uint32_t t = from; t < to; ++t)
      add(tags_[k][t], names_[tags_[k][t]], number);
  }
  return groups;
}

std::optional<EntryRow> entryRow(const AppStores &stores, const EntryKey &key) {
  const EntryKindView &view = entryKindView(key.kind);
  // The lookup goes by id, so a row survives changes of position, and an entry that is gone gives
  // no row.
  const EntryCommon *e = view.find(stores, key.id);
  if (!e)
    return std::nullopt;
  return EntryRow::card(view, *e);
}

EntityCard entryCard(QWidget *context, const EntryKey &key) {
  EntityCard card;
  const EntryKindView &view = entryKindView(key.kind);
  AppStores *stores = storesOf(context);
  // Without stores, or with the entry gone, the card keeps only the kind's icon and has no
  // actions.
  const EntryCommon *e = stores ? view.find(*stores, key.id) : nullptr;
  card.icon = view.icon;
  if (!e)
    return card;
  // The tap action checks the context through a QPointer, so a tap after the widget is deleted
  // does nothing.
  QPointer<QWidget> ctx(context);
  const EntryKindView *v = &view;
  card.title = view.title(*e);
  card.subtitle = view.subtitle(*e);
  card.isFavorite = e->isFavorite;
  card.onTap = [ctx, key] {
    if (ctx)
      PageRoutes::openFast(ctx, PageRoutes::entryDetailPage(key.kind, QString::fromStdString(key.id)));
  };
  // Delete and favourite go straight to the store by id; if the store throws, a snack bar message
  // is shown instead of the exception leaving the click handler.
  card.onDelete = [stores, v, key] {
    try {
      v->remove(*stores, key.id);
    } catch (const std::exception &err) {
      reportFailure(err);
    }
  };
  card.onToggleFavorite = [stores, v, key] {
    try {
      v->toggleFavorite(*stores, key.id);
    } catch (const std::exception &err) {
      reportFailure(err);
    }
  };
  if (view.quickCopy) {
    // The value to copy is read once, when the card is built, and the copy action reuses it.
    const QString value = view.quickCopy->value(*e);
    const CopyDef *def = &*view.quickCopy;
    card.onCopy = [def, value, ctx] { runCopy(*def, value, ctx); };
  }
  card.menuItems = menuItemsFor(view, *e);
  return card;
}

HomeTabView::HomeTabView(const HomeTab &tab, QWidget *parent) : QWidget(parent), tab_(tab) {
  setObjectName(QStringLiteral("homeTab_%1").arg(QString::fromUtf8(tab.emptyWord)));
  // The pages are stacked in this order: list, centred text, grid, loading. rebuild and
  // showLoading choose the current one.
  stack_ = new QStackedLayout(this);
  model_ = new EntryListModel(this);
  list_ = new EntityCardList(
      model_, [this](const EntryRow &row) { return entryCard(this, row.key()); }, this);
  stack_->addWidget(list_);
  centred_ = new QLabel(this);
  centred_->setObjectName("homeTabEmpty");
  centred_->setTextFormat(Qt::PlainText);
  centred_->setAlignment(Qt::AlignCenter);
  centred_->setWordWrap(true);
  AppTheme::setTextRole(centred_, TextRole::bodyLarge);
  stack_->addWidget(centred_);
  grid_ = new TagGroupGrid(this);
  stack_->addWidget(grid_);
  loading_ = new QWidget(this);
  loading_->setObjectName("homeTabLoading");
  auto *column = new QVBoxLayout(loading_);
  column->addStretch(1);
  column->addWidget(new CircularProgress(loading_), 0, Qt::AlignHCenter);
  column->addStretch(1);
  stack_->addWidget(loading_);
  stack_->setCurrentWidget(loading_);
}

void HomeTabView::showLoading() {
  // count() reports 0 while the loading page is shown.
  count_ = 0;
  stack_->setCurrentWidget(loading_);
}

bool HomeTabView::showsLoading() const {
  return stack_->currentWidget() == loading_;
}

void HomeTabView::rebuild(const AppStores &stores, const QString &searchQuery, const QString &sortOption,
                          bool groupByTags, std::optional<EntryTagIndex> *tagIndex,
                          EntrySortOrder *sortOrder) {
  // count_ is the number of entries after filtering, whichever page ends up shown.
  const std::vector<EntryRef> entries = tabEntries(tab_, stores, searchQuery, sortOption, sortOrder);
  count_ = static_cast<int>(entries.size());
  // In the grouped view the grid replaces the list, and the list model is left as it was.
  if (groupByTags) {
    const AppStores *s = &stores;
    auto rowOf = [s](const EntryKey &key) { return entryRow(*s, key); };
    auto cardFor = [this](const EntryRow &row) { return entryCard(this, row.key()); };
    try {
      std::optional<EntryTagIndex> own;
      // Without a shared index, a local one is made and dropped on every call.
      std::optional<EntryTagIndex> &index = tagIndex ? *tagIndex : own;
      // The index is read again only when absent or stale, so tabs rebuilt from unchanged stores
      // share one read.
      if (!index || !index->matches(stores))
        index = EntryTagIndex::read(stores);
      grid_->setGroups(index->group(entries, S::of().sinEtiquetas()), rowOf, cardFor,
                       QString::fromUtf8(tab_.emptyWord));
    } catch (const std::exception &e) {
      // A failing read or grouping shows its message inside the grid, which is still made current.
      grid_->showError(userErrorText(e));
    }
    stack_->setCurrentWidget(grid_);
    return;
  }
  auto [refs, texts] = tabRowRefs(tab_, entries);
  // The model gets the rows together with an accessor pinned to the stores' current revisions, so
  // a card row that outlives a store change resolves to null.
  model_->setRowRefs(std::move(refs), std::move(texts), storeEntries(stores));
  // Only tabs with wholeEmptyText switch to the centred text; other tabs with no entries still
  // show the list, where empty sections may show their own text.
  if (entries.empty() && tab_.wholeEmptyText) {
    centred_->setText(S::of().noHayElementos(tab_.labelText()));
    stack_->setCurrentWidget(centred_);
  } else {
    stack_->setCurrentWidget(list_);
  }
}

QString HomeTabView::centredText() const {
  // Returns empty while another page is current, even if the label still holds an old text.
  return stack_->currentWidget() == centred_ ? centred_->text() : QString();
}

bool HomeTabView::showsGrid() const {
  return stack_->currentWidget() == grid_;
}
