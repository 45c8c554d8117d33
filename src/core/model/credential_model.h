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
  Credential(std::optional<std::string> idIn, std::string serviceNameIn, std::string usernameIn,
             std::string emailIn, std::string passwordIn, std::optional<std::string> tagsIn,
             bool isFavoriteIn, std::optional<std::string> createdAtIn,
             std::optional<std::string> modifiedAtIn, std::optional<int64_t> modificationCountIn)
      : EntryRecord(std::move(idIn), std::move(tagsIn), isFavoriteIn, std::move(createdAtIn),
                    std::move(modifiedAtIn), modificationCountIn),
        serviceName(std::move(serviceNameIn)), username(std::move(usernameIn)), email(std::move(emailIn)),
        password(std::move(passwordIn)) {}

  // The update writes every column but "id".
  ColumnMap toMapWithoutId() const { return entry_detail::toMap(*this, false); }
};

template <> struct EntryTraits<Credential> {
  static constexpr EntryKind kind = EntryKind::Credential;
  static constexpr auto title = &Credential::serviceName;
  static const std::vector<FieldDef<Credential>> &fields();
};
