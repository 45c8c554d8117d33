#pragma once

#include "core/database/vault_database.h"

#include <string>
#include <vector>

namespace vault_samples {

// The seven lists as the reads give them: what an export must carry.
inline ColumnMap readLists(VaultDatabase &db) {
  ColumnMap inner = ColumnMap::object();
  auto add = [&](const char *name, const auto &entries) {
    inner[name] = ColumnMap::array();
    for (const auto &e : entries)
      inner[name].push_back(e.toMap());
  };
  add("credentials", db.entries<Credential>().getAll());
  add("databases", db.entries<DatabaseAccess>().getAll());
  add("notes", db.entries<Note>().getAll());
  add("tokens", db.entries<Token>().getAll());
  add("servers", db.entries<ServerAccess>().getAll());
  inner["tags"] = ColumnMap(db.tags().getAllTags());
  inner["entity_tags"] = ColumnMap(db.tags().getAllEntityTags());
  return inner;
}

// One entry of each kind, one with two tags and one favourite, non-ASCII
// texts, a credential without dates or count.
inline void fill(VaultDatabase &db) {
  ColumnMap credential = {{"service_name", "Correo ñandú"}, {"username", "ana"}, {"email", "ana@example.org"},
                          {"password", "p\"ss\\wörd 🔑"},    {"tags", ""},        {"is_favorite", 1}};
  ColumnMap database = {{"host", "db.local"},
                        {"port", "5432"},
                        {"username", "root"},
                        {"password", "s3cret"},
                        {"db_name", "ventas"},
                        {"db_type", "PostgreSQL"},
                        {"notes", "línea 1\nlínea 2"},
                        {"created_at", "2024-05-01T10:00:00.123456"},
                        {"modified_at", "2024-05-02T11:30:00.000"},
                        {"modification_count", 3}};
  ColumnMap note = {{"title", "Nota"},
                    {"content", "contenido"},
                    {"tags", ""},
                    {"created_at", "2024-05-01T10:00:00.000"},
                    {"modified_at", "2024-05-01T10:00:00.000"}};
  ColumnMap server = {{"host", "srv.example.org"},
                      {"username", "admin"},
                      {"password_or_key", "ssh-ed25519 AAAA"},
                      {"port", "22"},
                      {"provider", "Hetzner"},
                      {"created_at", "2024-05-01T10:00:00.000"},
                      {"modified_at", "2024-05-01T10:00:00.000"}};
  ColumnMap token = {{"service_name", "api"},
                     {"key_type", "bearer"},
                     {"token_value", "tok-1"},
                     {"expiration_date", "2025-01-01T00:00:00.000"},
                     {"created_at", "2024-05-01T10:00:00.000"},
                     {"modified_at", "2024-05-01T10:00:00.000"}};
  db.entries<Credential>().insert(credential);
  db.entries<DatabaseAccess>().insert(database);
  db.entries<Note>().insert(note);
  db.entries<ServerAccess>().insert(server);
  db.entries<Token>().insert(token);
  db.tags().insertTag("work");
  db.tags().insertTag("casa");
  for (const auto &tag : db.tags().getAllTags())
    db.tags().addTagToEntity(credential["id"].get<std::string>(), tag["id"].get<std::string>(), "credential");
  db.tags().addTagToEntity(note["id"].get<std::string>(), db.tags().getAllTags()[0]["id"].get<std::string>(),
                           "note");
}

// Every row of every table exactly as stored, for before/after comparisons.
inline std::vector<std::string> rawRows(VaultDatabase &db) {
  std::vector<std::string> rows;
  for (const char *table :
       {"credentials", "databases", "notes", "servers", "tokens", "tags", "entity_tags"}) {
    SQLite::Statement q(db.database(), std::string("SELECT * FROM ") + table + " ORDER BY rowid");
    while (q.executeStep()) {
      std::string row = table;
      for (int i = 0; i < q.getColumnCount(); ++i) {
        SQLite::Column c = q.getColumn(i);
        row += "|" + std::to_string(c.getType()) + ":" + (c.isNull() ? "" : c.getString());
      }
      rows.push_back(row);
    }
  }
  return rows;
}

} // namespace vault_samples
