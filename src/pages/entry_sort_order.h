#pragma once

#include "core/model/entry_model.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

struct AppStores;
struct EntryRef;

// Every entry's place in a sort order, kind after kind in the lists' order:
// sorting a tab's entries is then a walk over their places instead of a
// comparison of their keys. An order is made the first time it is asked for
// and kept until a store changes (titles and dates may have) or its lists
// are not those it was made from.
class EntrySortOrder {
public:
  // Forgets every order.
  void clear();
  // Sorts as sortEntries does: the same order, equal keys in theirs.
  void sort(std::vector<EntryRef> &entries, const AppStores &stores, const QString &sortOption);

private:
  struct Order {
    QString option;
    std::array<uint64_t, kKindCount> revisions{};
    std::array<uint32_t, kKindCount> base{}, counts{};
    std::vector<uint32_t> place; // by entry number: base of its kind + its position
  };
  const Order &orderFor(const AppStores &stores, const QString &sortOption);
  static bool current(const Order &order, const AppStores &stores);

  std::vector<Order> orders_;
  std::vector<int32_t> slots_; // reused between sorts
};
