#pragma once

#include "core/providers/credential_provider.h"
#include "core/providers/database_provider.h"
#include "core/providers/note_provider.h"
#include "core/providers/server_provider.h"
#include "core/providers/tag_provider.h"
#include "core/providers/token_provider.h"

// The six change-notifying stores above every page, made once and kept for
// the whole run. Members are built in declaration order, which is the order
// they must be made in.
struct AppStores {
  CredentialProvider credentials;
  NoteProvider notes;
  TagProvider tags;
  ServerProvider servers;
  DatabaseProvider databases;
  TokenProvider tokens;

  // Empties every store (the lock's wipe, the account's deletion).
  void clearAll() {
    credentials.clear();
    notes.clear();
    tags.clear();
    servers.clear();
    databases.clear();
    tokens.clear();
  }
};
