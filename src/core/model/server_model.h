#pragma once

#include "core/model/entry_model.h"

// Access to a server (SSH and the like).
struct ServerAccess : EntryRecord<ServerAccess> {
  std::string host;
  std::string username;
  std::string passwordOrKey;
  std::string port; // a text, as typed
  std::string provider;
  std::optional<std::string> notes;

  ServerAccess() = default;
  QUORV_RECORD_WIPES_TEXTS(ServerAccess)
  ServerAccess(std::optional<std::string> id, std::string host, std::string username,
               std::string passwordOrKey, std::string port, std::string provider,
               std::optional<std::string> notes, std::optional<std::string> tags, bool isFavorite,
               std::string createdAt, std::string modifiedAt, int64_t modificationCount)
      : EntryRecord(std::move(id), std::move(tags), isFavorite, std::move(createdAt), std::move(modifiedAt),
                    modificationCount),
        host(std::move(host)), username(std::move(username)), passwordOrKey(std::move(passwordOrKey)),
        port(std::move(port)), provider(std::move(provider)), notes(std::move(notes)) {}
};

template <> struct EntryTraits<ServerAccess> {
  static constexpr EntryKind kind = EntryKind::Server;
  static constexpr auto title = &ServerAccess::host;
  static const std::vector<FieldDef<ServerAccess>> &fields();
};
