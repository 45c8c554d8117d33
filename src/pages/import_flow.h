#pragma once

#include "database/import_sequence.h"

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

// Returns once the import is written or has failed, or, when the conflict
// page opens, once it is shown; the ends run when the page closes. An end
// whose `context` is gone by then is skipped, except onFailure.
// `localRead`: the local entries already being read (see ImportMergeSequence).
void run(QWidget *context, OpenedVaultFile file, ImportMergeSequence::Mode mode, Ends ends,
         VaultPreload *localRead = nullptr);

// Starts the five stores' loads in the order of the home screen's import.
void reloadStores(QWidget *context);

} // namespace ImportFlow
