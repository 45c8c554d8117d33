/*
 * Declares the database-access record and ties it to its kind, title member and field table
 * through EntryTraits.
 */
#pragma once

#include "core/model/entry_model.h"

// Access to a database server.
struct DatabaseAccess : EntryRecord<DatabaseAccess> {
  std::string host;
  std::string port; // a text, as typed
  std::string username;
  std::string password;
  std::string dbName;
  std::string dbType;
  // The only optional text column; the constructor takes the dates and count as plain values, not
  // as optional values like a Credential's.
  std::optional<std::string> notes;

  DatabaseAccess() = default;
  QUORV_RECORD_WIPES_TEXTS(DatabaseAccess)
  DatabaseAccess(std::optional<std::string> idIn, std::string hostIn, std::string portIn,
                 std::string usernameIn, std::string passwordIn, std::string dbNameIn, std::string dbTypeIn,
                 std::optional<std::string> notesIn, std::optional<std::string> tagsIn, bool isFavoriteIn,
                 std::string createdAtIn, std::string modifiedAtIn, int64_t modificationCountIn)
      : EntryRecord(std::move(idIn), std::move(tagsIn), isFavoriteIn, std::move(createdAtIn),
                    std::move(modifiedAtIn), modificationCountIn),
        host(std::move(hostIn)), port(std::move(portIn)), username(std::move(usernameIn)),
        password(std::move(passwordIn)), dbName(std::move(dbNameIn)), dbType(std::move(dbTypeIn)),
        notes(std::move(notesIn)) {}
};

template <> struct EntryTraits<DatabaseAccess> {
  static constexpr EntryKind kind = EntryKind::Database;
  // The database name, not the host, is the record's title.
  static constexpr auto title = &DatabaseAccess::dbName;
  // Defined with the other kinds' tables; built on first call and never destroyed.
  static const std::vector<FieldDef<DatabaseAccess>> &fields();
};
