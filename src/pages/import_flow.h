#pragma once

#include "core/session/vault_import.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

// The window's part of an import's merge, for all three imports: the
// compare and the commit of `VaultImport` under the busy layer (VaultWork),
// the conflict page above `context` when anything differs, the stores taking
// the vault read after it, and one of the caller's three ends.
namespace ImportFlow {

struct Ends {
  std::function<void()> onDone;
  // The conflict page was left: nothing has been written.
  std::function<void()> onLeft;
  // Any failure of the sequence; everything has been rolled back. The text
  // is the failure's description.
  std::function<void(const QString &description)> onFailure;
  // The lock came while the commit ran: the commit was let end (its failure's
  // description, if any, is given) and the lock came right after it, so none
  // of the ends above runs and the stores are left to the next sign-in. What
  // it tells the user waits for that sign-in (AppLockService::holdUntilUnlock).
  std::function<void(const std::optional<QString> &failure)> afterLock;
};

// Returns at once: the compare and the commit run off the UI thread (see
// VaultWork), the conflict page in between when anything differs, and one
// end runs on the UI thread when it is over. When `context` goes while a
// work runs, nothing is written and no end runs; when the lock comes during
// the compare, nothing is written and no end runs either; during the commit,
// see `Ends::afterLock`. An end whose `context` is gone by then is skipped. `import` holds an
// opened file (VaultImport::open or tryFilePassword); whether the stores
// reload is its option.
//
// `wanted`, when given, tells whether the caller is still there for the
// steps that need it (the dialog it runs from is still open). When it is
// not, the import ends at the conflict page, which does not open, or at the
// reload after a failed compare, and no end runs. The writes themselves need
// no caller: a commit goes on, and the stores then take what the vault holds.
void run(QWidget *context, std::shared_ptr<VaultImport> import, Ends ends, std::function<bool()> wanted = {});

} // namespace ImportFlow
