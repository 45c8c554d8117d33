/*
 * Caches, for each sort option, the place of every entry across all kinds, so sorting any subset
 * needs no key comparisons. orderFor reuses a cached Order while each kind's revision and count
 * still match; otherwise it gathers all entries in list order, sorts them once with sortEntries
 * and records each entry's sorted position. sort then drops the given entries into slots by place
 * and reads the slots back in order.
 */
#include "pages/entry_sort_order.h"

#include "core/providers/app_stores.h"
#include "entry_views/entry_kind_view.h"
#include "pages/home_tabs.h"

#include <algorithm>

void EntrySortOrder::clear() {
  orders_.clear();
}

bool EntrySortOrder::current(const Order &order, const AppStores &stores) {
  for (EntryKind k : kAllKinds) {
    const EntryKindView &view = entryKindView(k);
    // A changed revision or count of any kind makes the whole order stale.
    if (view.revision(stores) != order.revisions[size_t(k)] || view.count(stores) != order.counts[size_t(k)])
      return false;
  }
  return true;
}

const EntrySortOrder::Order &EntrySortOrder::orderFor(const AppStores &stores, const QString &sortOption) {
  for (auto it = orders_.begin(); it != orders_.end(); ++it) {
    if (it->option != sortOption)
      continue;
    if (current(*it, stores))
      return *it;
    // The stale order is dropped and a new one built; the loop stops because erase invalidated the
    // iterator.
    orders_.erase(it);
    break;
  }
  Order order;
  order.option = sortOption;
  std::vector<EntryRef> all;
  size_t total = 0;
  for (EntryKind k : kAllKinds)
    total += entryKindView(k).count(stores);
  all.reserve(total);
  // Numbered kind after kind in the lists' order, the order the tabs gather
  // them in: equal keys then keep the same order as when sorted alone.
  for (EntryKind k : kindsInListOrder()) {
    const EntryKindView &view = entryKindView(k);
    const size_t n = view.count(stores);
    // With kinds A of 3 and B of 2 entries in list order, A's base is 0 and B's is 3, so B's entry
    // 1 is number 4 and place[4] holds its sorted position.
    order.base[size_t(k)] = static_cast<uint32_t>(all.size());
    order.counts[size_t(k)] = static_cast<uint32_t>(n);
    order.revisions[size_t(k)] = view.revision(stores);
    for (size_t i = 0; i < n; ++i)
      all.push_back({&view, &view.at(stores, i), static_cast<uint32_t>(i)});
  }
  sortEntries(all, sortOption);
  order.place.resize(all.size());
  for (size_t p = 0; p < all.size(); ++p)
    order.place[order.base[size_t(all[p].view->kind)] + all[p].index] = static_cast<uint32_t>(p);
  orders_.push_back(std::move(order));
  return orders_.back();
}

void EntrySortOrder::sort(std::vector<EntryRef> &entries, const AppStores &stores,
                          const QString &sortOption) {
  if (!sortOption.startsWith(QLatin1String("Alfa")) && !sortOption.startsWith(QLatin1String("Date")))
    return; // "None" keeps the order
  if (entries.size() < 2)
    return;
  const Order &order = orderFor(stores, sortOption);
  // Each entry in the slot of its place, then the slots in turn.
  slots_.assign(order.place.size(), -1);
  for (size_t i = 0; i < entries.size(); ++i) {
    const EntryRef &e = entries[i];
    slots_[order.place[order.base[size_t(e.view->kind)] + e.index]] = static_cast<int32_t>(i);
  }
  std::vector<EntryRef> sorted;
  sorted.reserve(entries.size());
  for (const int32_t i : slots_)
    if (i >= 0)
      sorted.push_back(entries[size_t(i)]);
  entries = std::move(sorted);
}
