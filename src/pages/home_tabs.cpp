#include "pages/home_tabs.h"

#include "components/entry_kind_view.h"
#include "components/tag_group_grid.h"
#include "main_app.h"
#include "pages/page_routes.h"
#include "utils/snack_bar.h"

#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <algorithm>

namespace {

using K = EntityKind;
using Icon = AppIcons::Icon;

template <class Key> void sortByKey(std::vector<EntryRef> &entries, std::vector<Key> keys, auto less) {
  std::vector<size_t> order(entries.size());
  for (size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return less(keys[a], keys[b]); });
  std::vector<EntryRef> sorted;
  sorted.reserve(entries.size());
  for (size_t i : order)
    sorted.push_back(entries[i]);
  entries = std::move(sorted);
}

// A failing store operation is reported instead of passing unseen.
void reportFailure(const std::exception &e) {
  SnackBar::show(QString::fromUtf8(e.what()));
}

} // namespace

EntryKey EntryRef::key() const {
  return {view->kind, entry->id.value_or(std::string())};
}

const std::vector<HomeTab> &homeTabs() {
  static const std::vector<HomeTab> tabs = {
      {&S::tabFavoritos,
       Icon::Star,
       {K::Credential, K::Note, K::Server, K::Database, K::Token},
       true,
       false,
       {K::Credential, K::Server, K::Database, K::Token, K::Note},
       true,
       false,
       true,
       "favoritos"},
      {&S::tabSesiones,
       Icon::Lock,
       {K::Credential},
       false,
       false,
       {K::Credential},
       false,
       false,
       false,
       "credenciales"},
      {&S::tabDev,
       Icon::Code,
       {K::Server, K::Database, K::Token},
       false,
       false,
       {K::Server, K::Database, K::Token},
       true,
       true,
       false,
       "dev"},
      {&S::tabNotas, Icon::StickyNote, {K::Note}, false, false, {K::Note}, false, false, false, "notas"},
      {&S::tabTodos,
       Icon::List,
       {K::Credential, K::Note, K::Server, K::Database, K::Token},
       false,
       true,
       {K::Credential, K::Note, K::Server, K::Database, K::Token},
       true,
       false,
       true,
       "elementos"},
  };
  return tabs;
}

bool matchesSearch(const EntryRef &entry, const QString &searchQuery) {
  return entry.view->matches(*entry.entry, SearchQuery(searchQuery));
}

void sortEntries(std::vector<EntryRef> &entries, const QString &sortOption) {
  if (sortOption.startsWith(QLatin1String("Alfa"))) {
    const bool asc = sortOption.endsWith(QLatin1String("Asc"));
    std::vector<QString> keys;
    keys.reserve(entries.size());
    for (const EntryRef &e : entries)
      keys.push_back(e.view->sortKey(*e.entry));
    // QString::compare: UTF-16 code units, not locale-aware.
    sortByKey(entries, std::move(keys), [asc](const QString &a, const QString &b) {
      return asc ? QString::compare(a, b, Qt::CaseSensitive) < 0
                 : QString::compare(b, a, Qt::CaseSensitive) < 0;
    });
  } else if (sortOption.startsWith(QLatin1String("Date"))) {
    const bool newestFirst = sortOption.endsWith(QLatin1String("Desc"));
    std::vector<std::optional<int64_t>> keys;
    keys.reserve(entries.size());
    for (const EntryRef &e : entries)
      keys.push_back(entryDateKey(e.entry->modifiedAt));
    sortByKey(entries, std::move(keys),
              [newestFirst](const std::optional<int64_t> &a, const std::optional<int64_t> &b) {
                if (!a || !b)
                  return a.has_value() && !b.has_value(); // undated last
                return newestFirst ? *a > *b : *a < *b;
              });
  }
}

std::vector<EntryRef> tabEntries(const HomeTab &tab, const AppStores &stores, const QString &searchQuery,
                                 const QString &sortOption) {
  const SearchQuery query(searchQuery);
  std::vector<EntryRef> all;
  for (EntityKind kind : tab.kinds) {
    const EntryKindView &view = entryKindView(kind);
    std::vector<EntryRef> part;
    const size_t n = view.count(stores);
    part.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      const EntryCommon &e = view.at(stores, i);
      if (tab.favoritesOnly && !e.isFavorite)
        continue;
      if (view.matches(e, query))
        part.push_back({&view, &e});
    }
    if (!tab.sortTogether)
      sortEntries(part, sortOption);
    all.insert(all.end(), part.begin(), part.end());
  }
  if (tab.sortTogether)
    sortEntries(all, sortOption);
  return all;
}

std::vector<EntityRow> tabRows(const HomeTab &tab, const std::vector<EntryRef> &entries) {
  std::vector<EntityRow> rows;
  if (entries.empty() && !tab.showEmptySections)
    return rows;
  rows.reserve(entries.size() + 2 * tab.sections.size());
  for (EntityKind kind : tab.sections) {
    const EntryKindView &view = entryKindView(kind);
    const size_t before = rows.size();
    if (tab.headings)
      rows.push_back(EntityRow::heading(view.headingText()));
    bool any = false;
    for (const EntryRef &e : entries) {
      if (e.view != &view)
        continue;
      any = true;
      rows.push_back(EntityRow::card(view, *e.entry));
    }
    if (!any) {
      if (tab.showEmptySections)
        rows.push_back(EntityRow::empty(S::of().noHayElementos(view.headingText())));
      else
        rows.resize(before); // the section is left out
    }
  }
  return rows;
}

std::optional<EntityRow> entryRow(const AppStores &stores, const EntryKey &key) {
  const EntryKindView &view = entryKindView(key.kind);
  const EntryCommon *e = view.find(stores, key.id);
  if (!e)
    return std::nullopt;
  return EntityRow::card(view, *e);
}

EntityCard entryCard(QWidget *context, const EntryKey &key) {
  EntityCard card;
  const EntryKindView &view = entryKindView(key.kind);
  AppStores *stores = AppStores::of(context);
  const EntryCommon *e = stores ? view.find(*stores, key.id) : nullptr;
  card.icon = view.icon;
  if (!e)
    return card;
  QPointer<QWidget> ctx(context);
  const EntryKindView *v = &view;
  card.title = view.title(*e);
  card.subtitle = view.subtitle(*e);
  card.isFavorite = e->isFavorite;
  card.onTap = [ctx, key] {
    if (ctx)
      PageRoutes::openFast(ctx, PageRoutes::entryDetailPage(key.kind, QString::fromStdString(key.id)));
  };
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
    const QString value = view.quickCopy->value(*e);
    const CopyDef *def = &*view.quickCopy;
    card.onCopy = [def, value, ctx] { runCopy(*def, value, ctx); };
  }
  card.menuItems = menuItemsFor(view, *e);
  return card;
}

HomeTabView::HomeTabView(const HomeTab &tab, QWidget *parent) : QWidget(parent), tab_(tab) {
  setObjectName(QStringLiteral("homeTab_%1").arg(QString::fromUtf8(tab.emptyWord)));
  stack_ = new QStackedLayout(this);
  model_ = new EntityListModel(this);
  list_ = new EntityCardList(
      model_, [this](const EntityRow &row) { return entryCard(this, row.key()); }, this);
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
}

void HomeTabView::rebuild(const AppStores &stores, const QString &searchQuery, const QString &sortOption,
                          bool groupByTags) {
  const std::vector<EntryRef> entries = tabEntries(tab_, stores, searchQuery, sortOption);
  count_ = static_cast<int>(entries.size());
  if (groupByTags) {
    std::vector<EntryKey> keys;
    keys.reserve(entries.size());
    for (const EntryRef &e : entries)
      keys.push_back(e.key());
    const AppStores *s = &stores;
    auto rowOf = [s](const EntryKey &key) { return entryRow(*s, key); };
    auto cardFor = [this](const EntityRow &row) { return entryCard(this, row.key()); };
    try {
      grid_->setItems(keys, TagLinkIndex::read().lookup(), rowOf, cardFor, QString::fromUtf8(tab_.emptyWord));
    } catch (const std::exception &e) {
      grid_->showError(QString::fromUtf8(e.what()));
    }
    stack_->setCurrentWidget(grid_);
    return;
  }
  model_->setRows(tabRows(tab_, entries));
  if (entries.empty() && tab_.wholeEmptyText) {
    centred_->setText(S::of().noHayElementos(tab_.labelText()));
    stack_->setCurrentWidget(centred_);
  } else {
    stack_->setCurrentWidget(list_);
  }
}

QString HomeTabView::centredText() const {
  return stack_->currentWidget() == centred_ ? centred_->text() : QString();
}

bool HomeTabView::showsGrid() const {
  return stack_->currentWidget() == grid_;
}
