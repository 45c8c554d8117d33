#pragma once

#include "database/entry_model.h"

// Login credentials. Unlike the other kinds its dates and count may be empty,
// and its dates are stored encrypted.
struct Credential : EntryRecord<Credential> {
  std::string serviceName;
  std::string username;
  std::string email;
  std::string password;

  // The update writes every column but "id".
  ColumnMap toMapWithoutId() const { return entry_detail::toMap(*this, false); }
};

template <> struct EntryTraits<Credential> {
  static constexpr EntityKind kind = EntityKind::Credential;
  static constexpr auto title = &Credential::serviceName;
  static const std::vector<FieldDef<Credential>> &fields();
};
