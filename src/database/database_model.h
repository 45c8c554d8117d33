/*
 * Declares the database-server entry record and its traits: kind Database, its dbName field as the
 * title, and the field list that fields() returns.
 */
#pragma once

#include "database/entry_model.h"

// Access to a database server.
struct DatabaseAccess : EntryRecord<DatabaseAccess> {
  std::string host;
  std::string port; // a text, as typed
  std::string username;
  std::string password;
  std::string dbName;
  std::string dbType;
  std::optional<std::string> notes;
};

template <> struct EntryTraits<DatabaseAccess> {
  static constexpr EntityKind kind = EntityKind::Database;
  static constexpr auto title = &DatabaseAccess::dbName;
  static const std::vector<FieldDef<DatabaseAccess>> &fields();
};
