#pragma once

#include "core/database/import_sequence.h"

#include <QString>
#include <functional>

class QWidget;

// The import merge sequence on screen, for all three imports: compares the
// opened file with the vault, opens the conflict page above `context` when
// anything differs, writes everything in one transaction, reloads the entry
// stores, and ends in one of the caller's three ends.
namespace ImportFlow {

struct Ends {
  // Whether the five entry stores reload after the import (and after a
  // failure, so the screens show what the vault holds).
  bool reloadStores = true;
  std::function<void()> onDone;
  // The conflict page was left: nothing has been written.
  std::function<void()> onLeft;
  // Any failure of the sequence; everything has been rolled back. The text
  // is the failure's description.
  std::function<void(const QString &description)> onFailure;
};

// Returns at once: the compare and the commit run off the UI thread (see
// VaultWork), the conflict page in between when anything differs, and one
// end runs on the UI thread when it is over. When `context` goes, or the
// inactivity lock comes, while a work runs, nothing is written and no end
// runs; an end whose `context` is gone by then is skipped.
// `localRead`: the local entries already being read (see ImportMergeSequence);
// the flow takes it over and deletes it.
void run(QWidget *context, OpenedVaultFile file, ImportMergeSequence::Mode mode, Ends ends,
         VaultPreload *localRead = nullptr);

// The five stores' loads in the order of the home screen's import, on the
// UI thread.
void reloadStores(QWidget *context);

} // namespace ImportFlow
