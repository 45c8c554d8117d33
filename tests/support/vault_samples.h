/*
 * Builds sample vault content for tests and reads it back in two forms. fill inserts the row
 * FilledRow gives for each entry kind, creates two tags and links them to the credential and the
 * note. readLists gathers what the repositories' reads return into one object keyed by list name,
 * and rawRows dumps every stored row with its column types for before-and-after comparisons. fill
 * needs an open database, and the reads only show sample data after it has run.
 */
#pragma once

#include "core/database/vault_database.h"
#include "core/model/entry_kinds.h"

#include <string>
#include <type_traits>
#include <vector>

namespace vault_samples {

// The seven lists as the reads give them: what an export must carry.
inline ColumnMap readLists(VaultDatabase &db) {
  ColumnMap inner = ColumnMap::object();
  // Each call assigns a fresh array under `name`, so a key holds exactly one read even if a name
  // repeated.
  auto add = [&](const char *name, const auto &entries) {
    inner[name] = ColumnMap::array();
    for (const auto &e : entries)
      inner[name].push_back(e.toMap());
  };
  // The template lambda runs once per registered kind R, and the key is that kind's fileList name.
  forEachEntryKind([&]<class R>() { add(R::info().fileList, db.entries<R>().getAll()); });
  inner["tags"] = ColumnMap(db.tags().getAllTags());
  inner["entity_tags"] = ColumnMap(db.tags().getAllEntityTags());
  return inner;
}

// The row `fill` inserts for kind R; each kind of the registry has one, or
// the tests do not build.
template <class R> struct FilledRow;
template <> struct FilledRow<Credential> {
  static ColumnMap row() {
    return {{"service_name", "Correo ñandú"}, {"username", "ana"}, {"email", "ana@example.org"},
            {"password", "p\"ss\\wörd 🔑"},    {"tags", ""},        {"is_favorite", 1}};
  }
};
// The port is text, not a number, and created_at carries six fractional digits while modified_at
// carries three, so both timestamp forms get stored.
template <> struct FilledRow<DatabaseAccess> {
  static ColumnMap row() {
    return {{"host", "db.local"},
            {"port", "5432"},
            {"username", "root"},
            {"password", "s3cret"},
            {"db_name", "ventas"},
            {"db_type", "PostgreSQL"},
            {"notes", "línea 1\nlínea 2"},
            {"created_at", "2024-05-01T10:00:00.123456"},
            {"modified_at", "2024-05-02T11:30:00.000"},
            {"modification_count", 3}};
  }
};
template <> struct FilledRow<Note> {
  static ColumnMap row() {
    return {{"title", "Nota"},
            {"content", "contenido"},
            {"tags", ""},
            {"created_at", "2024-05-01T10:00:00.000"},
            {"modified_at", "2024-05-01T10:00:00.000"}};
  }
};
template <> struct FilledRow<ServerAccess> {
  static ColumnMap row() {
    return {{"host", "srv.example.org"},
            {"username", "admin"},
            {"password_or_key", "ssh-ed25519 AAAA"},
            {"port", "22"},
            {"provider", "Hetzner"},
            {"created_at", "2024-05-01T10:00:00.000"},
            {"modified_at", "2024-05-01T10:00:00.000"}};
  }
};
template <> struct FilledRow<Token> {
  static ColumnMap row() {
    return {{"service_name", "api"},
            {"key_type", "bearer"},
            {"token_value", "tok-1"},
            {"expiration_date", "2025-01-01T00:00:00.000"},
            {"created_at", "2024-05-01T10:00:00.000"},
            {"modified_at", "2024-05-01T10:00:00.000"}};
  }
};

// One entry of each kind, one with two tags and one favourite, non-ASCII
// texts, a credential without dates or count.
inline void fill(VaultDatabase &db) {
  std::string credentialId, noteId;
  forEachEntryKind([&]<class R>() {
    ColumnMap row = FilledRow<R>::row();
    // `row` goes to insert as an lvalue because the id is read back from it below; this relies on
    // insert writing the new id into the map.
    db.entries<R>().insert(row);
    if constexpr (std::is_same_v<R, Credential>)
      credentialId = row["id"].get<std::string>();
    if constexpr (std::is_same_v<R, Note>)
      noteId = row["id"].get<std::string>();
  });
  db.tags().insertTag("work");
  db.tags().insertTag("casa");
  // Both tags just inserted come back here, so the credential ends up linked to two tags.
  for (const auto &tag : db.tags().getAllTags())
    db.tags().addTagToEntity(credentialId, tag["id"].get<std::string>(), "credential");
  // The note gets whichever tag getAllTags lists first, so which one depends on that read's order.
  db.tags().addTagToEntity(noteId, db.tags().getAllTags()[0]["id"].get<std::string>(), "note");
}

// Every row of every table exactly as stored, for before/after comparisons.
inline std::vector<std::string> rawRows(VaultDatabase &db) {
  std::vector<std::string> rows;
  std::vector<const char *> tables;
  for (EntryKind kind : kAllKinds)
    tables.push_back(kindInfo(kind).table);
  tables.push_back("tags");
  tables.push_back("entity_tags");
  for (const char *table : tables) {
    // ORDER BY rowid fixes the order, so two dumps of unchanged tables compare equal line by line.
    SQLite::Statement q(db.database(), std::string("SELECT * FROM ") + table + " ORDER BY rowid");
    while (q.executeStep()) {
      std::string row = table;
      for (int i = 0; i < q.getColumnCount(); ++i) {
        SQLite::Column c = q.getColumn(i);
        // Each column becomes its SQLite type code and text. A null prints as `5:` and an empty
        // text as `3:`, so the two stay distinct.
        row += "|" + std::to_string(c.getType()) + ":" + (c.isNull() ? "" : c.getString());
      }
      rows.push_back(row);
    }
  }
  return rows;
}

} // namespace vault_samples
