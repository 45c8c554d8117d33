// The full load: the five kinds with their tags read at once, on the
// caller's connection and, where the file allows, on helper threads with
// connections of their own.
#pragma once

#include "core/crypto/encryption_helper.h"
#include "core/model/credential_model.h"
#include "core/model/database_model.h"
#include "core/model/entry_kinds.h"
#include "core/model/note_model.h"
#include "core/model/server_model.h"
#include "core/model/token_model.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <atomic>
#include <exception>
#include <functional>
#include <type_traits>
#include <vector>

// The five kinds as one full load gives them: each kind's records with their
// tags, or the error that stopped that kind (the other kinds still load).
// A row whose values do not fit its columns is left out of `entries` and
// counted in `unreadRows` (`unreadError` is what the first one threw).
struct VaultLoad {
  template <class R> struct Part {
    std::vector<R> entries;
    std::exception_ptr error;
    size_t unreadRows = 0;
    std::exception_ptr unreadError;
  };
  Part<Credential> credentials;
  Part<DatabaseAccess> databases;
  Part<Note> notes;
  Part<ServerAccess> servers;
  Part<Token> tokens;

  template <class R> Part<R> &part() {
    if constexpr (std::is_same_v<R, Credential>)
      return credentials;
    else if constexpr (std::is_same_v<R, DatabaseAccess>)
      return databases;
    else if constexpr (std::is_same_v<R, Note>)
      return notes;
    else if constexpr (std::is_same_v<R, ServerAccess>)
      return servers;
    else
      return tokens;
  }
  template <class R> const Part<R> &part() const { return const_cast<VaultLoad *>(this)->part<R>(); }
  // The rows left out, over the kinds that loaded.
  size_t unreadRows() const {
    size_t rows = 0;
    forEachEntryKind([&]<class R>() { rows += part<R>().unreadRows; });
    return rows;
  }
};

namespace vault_read {

// All five kinds at once, as each kind's own read gives them, with the tags
// and the links read once for all, on any connection (a worker's own) with
// the given decryptor; `stop`, when set, ends it early with an empty result.
VaultLoad readVault(SQLite::Database &db, FieldDecryptor &cipher, const std::atomic<bool> *stop = nullptr);

// The five kinds with their tags, read in forEachEntryKind's order on up to
// four threads where the cores allow; `kindRead(k, load)` runs on the
// reading thread as soon as the k-th kind is in `load` (or holds its error),
// so that work on one kind need not wait for the others. Throws as readVault
// does.
using KindRead = std::function<void(size_t kind, VaultLoad &load)>;
VaultLoad readKindsInOrder(SQLite::Database &db, FieldDecryptor &cipher, const KindRead &kindRead);

} // namespace vault_read
