#pragma once

#include "core/database/import_merge.h"
#include "core/model/entry_kinds.h"

// Every difference decided as taking the file in: conflicts overwritten,
// local-only entries kept, imported-only ones added.
inline ImportDecisions keepAndAddAll(const ImportConflictResult &result) {
  ImportDecisions d;
  forEachEntryKind([&]<class R>() {
    for (const auto &c : result.of<R>().conflicts)
      d.set(c, ConflictResolutionAction::overwriteWithImported);
    for (const R &e : result.of<R>().localOnly)
      d.set(e, PresenceResolutionAction::keep);
    for (const R &e : result.of<R>().importedOnly)
      d.set(e, PresenceResolutionAction::add);
  });
  return d;
}
