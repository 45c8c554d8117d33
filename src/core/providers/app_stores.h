#pragma once

#include "core/model/entry_kinds.h"
#include "core/providers/entry_provider.h"
#include "core/providers/tag_provider.h"

// The change-notifying stores above every page, one per entry kind and the
// tags', made once and kept for the whole run.
struct AppStores {
  KindTuple<EntryProvider> entries;
  TagProvider tags;

  template <class R> EntryProvider<R> &of() { return std::get<EntryProvider<R>>(entries); }
  template <class R> const EntryProvider<R> &of() const { return std::get<EntryProvider<R>>(entries); }

  // Empties every store (the lock's wipe, the account's deletion): the
  // kinds in the lists' order, then the tags, each store notifying. The
  // database is not touched.
  void clearAll() {
    for (EntryKind kind : kindsInListOrder())
      withEntryKind(kind, [&]<class R>() { of<R>().clear(); });
    tags.clear();
  }
};
