#pragma once

#include "core/crypto/encryption_helper.h"
#include "core/model/entry_kinds.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

class VaultDatabase;

// The table of one entry kind, one implementation for all kinds: its columns
// and their ciphers come from the kind description (R::info()), never from
// a map's keys, and other keys of a map are ignored.
template <class R> class EntryTable {
public:
  EntryTable(VaultDatabase &db, EncryptionHelper &cipher) : db_(db), cipher_(cipher) {}

  // Every row, in table order, with its tags. With `unreadRows`, a row whose
  // values do not fit its columns is left out and counted there; without,
  // it fails the read.
  std::vector<R> getAll(size_t *unreadRows = nullptr);
  // Fills in "id" (a new ULID when missing) and leaves the encrypted values
  // in `map`; gives the new row id.
  int64_t insert(ColumnMap &map);
  int64_t insert(ColumnMap &&map) { return insert(map); }
  // update and remove give the number of rows changed.
  int update(const R &record);
  // Writes "is_favorite" alone: no other column of the row is touched.
  int setFavorite(const std::string &id, bool favorite);
  int remove(const std::string &id);
  void upsert(const R &record);
  // The row with the id and its tags; none when no row has it.
  std::optional<R> find(const std::string &id);
  // The same read; throws "No credential found for id: <id>" when there is none.
  R get(const std::string &id) requires std::is_same_v<R, Credential>;

private:
  // update() with the values it writes already made; by `rowid` when the
  // caller has just found the row.
  int updateWith(const R &record, ColumnMap values, std::optional<int64_t> rowid = std::nullopt);

  VaultDatabase &db_;
  EncryptionHelper &cipher_;
};

#define QUORV_ENTRY_TABLE(kind, R) extern template class EntryTable<R>;
QUORV_ENTRY_KINDS(QUORV_ENTRY_TABLE)
#undef QUORV_ENTRY_TABLE
