#pragma once

#include "database/entry_model.h"

// Access to a server (SSH and the like).
struct ServerAccess : EntryRecord<ServerAccess> {
  std::string host;
  std::string username;
  std::string passwordOrKey;
  std::string port; // a text, as typed
  std::string provider;
  std::optional<std::string> notes;
};

template <> struct EntryTraits<ServerAccess> {
  static constexpr EntityKind kind = EntityKind::Server;
  static constexpr auto title = &ServerAccess::host;
  static const std::vector<FieldDef<ServerAccess>> &fields();
};
