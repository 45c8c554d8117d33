/*
 * A server-access record: host, user name, password or key, port, provider and optional notes on
 * top of the shared entry base, which gets the id, tags, favourite flag, timestamps and
 * modification count from the full constructor; EntryTraits<ServerAccess> gives its kind, its
 * title member and its field list.
 */
#pragma once

#include "core/model/entry_model.h"

// Access to a server (SSH and the like).
struct ServerAccess : EntryRecord<ServerAccess> {
  std::string host;
  std::string username;
  std::string passwordOrKey;
  std::string port; // a text, as typed
  std::string provider;
  // The only optional text among the record's own fields, so an absent note and an empty one stay
  // distinct.
  std::optional<std::string> notes;

  ServerAccess() = default;
  QUORV_RECORD_WIPES_TEXTS(ServerAccess)
  ServerAccess(std::optional<std::string> idIn, std::string hostIn, std::string usernameIn,
               std::string passwordOrKeyIn, std::string portIn, std::string providerIn,
               std::optional<std::string> notesIn, std::optional<std::string> tagsIn, bool isFavoriteIn,
               std::string createdAtIn, std::string modifiedAtIn, int64_t modificationCountIn)
      : EntryRecord(std::move(idIn), std::move(tagsIn), isFavoriteIn, std::move(createdAtIn),
                    std::move(modifiedAtIn), modificationCountIn),
        host(std::move(hostIn)), username(std::move(usernameIn)), passwordOrKey(std::move(passwordOrKeyIn)),
        port(std::move(portIn)), provider(std::move(providerIn)), notes(std::move(notesIn)) {}
};

template <> struct EntryTraits<ServerAccess> {
  static constexpr EntryKind kind = EntryKind::Server;
  // The host serves as the title, since none of the record's own fields is a name.
  static constexpr auto title = &ServerAccess::host;
  static const std::vector<FieldDef<ServerAccess>> &fields();
};
