#pragma once

#include "core/model/credential_model.h"
#include "core/model/database_model.h"
#include "core/model/note_model.h"
#include "core/model/server_model.h"
#include "core/model/token_model.h"

// Calls f.template operator()<R>() for the five entry records in the order
// of the vault file and the merge: credentials, databases, notes, tokens,
// servers.
template <class F> void forEachEntryKind(F &&f) {
  f.template operator()<Credential>();
  f.template operator()<DatabaseAccess>();
  f.template operator()<Note>();
  f.template operator()<Token>();
  f.template operator()<ServerAccess>();
}

// Calls f.template operator()<R>() for the k-th kind of forEachEntryKind.
template <class F> void withEntryKind(size_t k, F &&f) {
  size_t i = 0;
  forEachEntryKind([&]<class R>() {
    if (i++ == k)
      f.template operator()<R>();
  });
}
