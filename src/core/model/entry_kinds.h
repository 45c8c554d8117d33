#pragma once

#include "core/model/credential_model.h"
#include "core/model/database_model.h"
#include "core/model/note_model.h"
#include "core/model/server_model.h"
#include "core/model/token_model.h"

#include <algorithm>
#include <cstddef>
#include <tuple>
#include <utility>
#include <vector>

template <class... R> struct KindList {};
// Joins two lists; only for decltype.
template <class... A, class... B> KindList<A..., B...> operator+(KindList<A...>, KindList<B...>);

// The entry records in EntryKind's order, which is also the order of the
// vault file and the merge: the records of QUORV_ENTRY_KINDS.
#define QUORV_KIND_RECORD(kind, record)                                                                      \
  +KindList<record> {                                                                                        \
  }
using EntryRecords = decltype(KindList<> {} QUORV_ENTRY_KINDS(QUORV_KIND_RECORD));
#undef QUORV_KIND_RECORD

namespace entry_detail {
template <class... R> constexpr bool inKindOrder(KindList<R...>) {
  size_t i = 0;
  return ((static_cast<size_t>(EntryTraits<R>::kind) == i++) && ...) && sizeof...(R) == kKindCount;
}
template <template <class> class X, class... R> std::tuple<X<R>...> kindTuple(KindList<R...>);
} // namespace entry_detail
static_assert(entry_detail::inKindOrder(EntryRecords{}), "EntryRecords follows EntryKind");

// One X<R> for each entry record, in EntryRecords' order: the per-kind parts
// of the stores, the load and the merge. Reached by std::get<X<R>>.
template <template <class> class X> using KindTuple = decltype(entry_detail::kindTuple<X>(EntryRecords{}));

// One list of records per kind.
template <class R> using EntryList = std::vector<R>;
using EntryLists = KindTuple<EntryList>;

// Calls f.template operator()<R>() for the entry records in their order.
template <class F> void forEachEntryKind(F &&f) {
  [&]<class... R>(KindList<R...>) { (f.template operator()<R>(), ...); }(EntryRecords{});
}

// Calls f.template operator()<R>() for the k-th kind of forEachEntryKind.
template <class F> void withEntryKind(size_t k, F &&f) {
  size_t i = 0;
  forEachEntryKind([&]<class R>() {
    if (i++ == k)
      f.template operator()<R>();
  });
}

// Calls f.template operator()<R>() for the record of `kind`.
template <class F> void withEntryKind(EntryKind kind, F &&f) {
  withEntryKind(static_cast<size_t>(kind), std::forward<F>(f));
}

// The fields of R that one screen shows, in that screen's order: `at` reads
// a field's place on the screen from its FieldShows (0: not shown there).
template <class R, class At> std::vector<const FieldDef<R> *> fieldsOnScreen(At at) {
  std::vector<const FieldDef<R> *> shown;
  for (const FieldDef<R> &f : EntryTraits<R>::fields())
    if (at(f.shows) > 0)
      shown.push_back(&f);
  std::stable_sort(shown.begin(), shown.end(),
                   [&](const FieldDef<R> *x, const FieldDef<R> *y) { return at(x->shows) < at(y->shows); });
  return shown;
}
