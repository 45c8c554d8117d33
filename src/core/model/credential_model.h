#pragma once

#include "core/model/entry_model.h"

// Login credentials. Unlike the other kinds its dates and count may be empty,
// and its dates are stored encrypted.
struct Credential : EntryRecord<Credential> {
  std::string serviceName;
  std::string username;
  std::string email;
  std::string password;

  Credential() = default;
  QUORV_RECORD_WIPES_TEXTS(Credential)
  Credential(std::optional<std::string> id, std::string serviceName, std::string username, std::string email,
             std::string password, std::optional<std::string> tags, bool isFavorite,
             std::optional<std::string> createdAt, std::optional<std::string> modifiedAt,
             std::optional<int64_t> modificationCount)
      : EntryRecord(std::move(id), std::move(tags), isFavorite, std::move(createdAt), std::move(modifiedAt),
                    modificationCount),
        serviceName(std::move(serviceName)), username(std::move(username)), email(std::move(email)),
        password(std::move(password)) {}

  // The update writes every column but "id".
  ColumnMap toMapWithoutId() const { return entry_detail::toMap(*this, false); }
};

template <> struct EntryTraits<Credential> {
  static constexpr EntryKind kind = EntryKind::Credential;
  static constexpr auto title = &Credential::serviceName;
  static const std::vector<FieldDef<Credential>> &fields();
};
