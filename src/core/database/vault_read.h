// The full load: the kinds with their tags read at once, on the
// caller's connection and, where the file allows, on helper threads with
// connections of their own.
#pragma once

#include "core/crypto/encryption_helper.h"
#include "core/model/entry_kinds.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <atomic>
#include <exception>
#include <functional>
#include <vector>

// The kinds as one full load gives them: each kind's records with their
// tags, or the error that stopped that kind (the other kinds still load).
// A row whose values do not fit its columns is left out of `entries` and
// counted in `unreadRows` (`unreadError` is what the first one threw).
template <class R> struct VaultLoadPart {
  std::vector<R> entries;
  std::exception_ptr error;
  size_t unreadRows = 0;
  std::exception_ptr unreadError;
};
struct VaultLoad {
  template <class R> using Part = VaultLoadPart<R>;
  KindTuple<VaultLoadPart> parts;

  template <class R> Part<R> &part() { return std::get<Part<R>>(parts); }
  template <class R> const Part<R> &part() const { return std::get<Part<R>>(parts); }
  // The rows left out, over the kinds that loaded.
  size_t unreadRows() const {
    size_t rows = 0;
    forEachEntryKind([&]<class R>() { rows += part<R>().unreadRows; });
    return rows;
  }
  // Every kind fails with `error`, as each one's own load would (the file
  // did not open).
  void failAll(const std::exception_ptr &error) {
    forEachEntryKind([&]<class R>() { part<R>().error = error; });
  }
};

namespace vault_read {

// All kinds at once, as each kind's own read gives them, with the tags
// and the links read once for all, on any connection (a worker's own) with
// the given decryptor; `stop`, when set, ends it early with an empty result.
VaultLoad readVault(SQLite::Database &db, FieldDecryptor &cipher, const std::atomic<bool> *stop = nullptr);

// The kinds with their tags, read in forEachEntryKind's order on up to
// four threads where the cores allow; `kindRead(k, load)` runs on the
// reading thread as soon as the k-th kind is in `load` (or holds its error),
// so that work on one kind need not wait for the others. Throws as readVault
// does.
using KindRead = std::function<void(size_t kind, VaultLoad &load)>;
VaultLoad readKindsInOrder(SQLite::Database &db, FieldDecryptor &cipher, const KindRead &kindRead);

} // namespace vault_read
