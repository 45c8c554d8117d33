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
  std::optional<std::string> notes;

  DatabaseAccess() = default;
  QUORV_RECORD_WIPES_TEXTS(DatabaseAccess)
  DatabaseAccess(std::optional<std::string> id, std::string host, std::string port, std::string username,
                 std::string password, std::string dbName, std::string dbType,
                 std::optional<std::string> notes, std::optional<std::string> tags, bool isFavorite,
                 std::string createdAt, std::string modifiedAt, int64_t modificationCount)
      : EntryRecord(std::move(id), std::move(tags), isFavorite, std::move(createdAt), std::move(modifiedAt),
                    modificationCount),
        host(std::move(host)), port(std::move(port)), username(std::move(username)),
        password(std::move(password)), dbName(std::move(dbName)), dbType(std::move(dbType)),
        notes(std::move(notes)) {}
};

template <> struct EntryTraits<DatabaseAccess> {
  static constexpr EntryKind kind = EntryKind::Database;
  static constexpr auto title = &DatabaseAccess::dbName;
  static const std::vector<FieldDef<DatabaseAccess>> &fields();
};
