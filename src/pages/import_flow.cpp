#include "pages/import_flow.h"

#include "core/platform/heap_pages.h"
#include "core/util/background_task.h"
#include "entry_views/entry_kind_view.h"
#include "pages/conflict_resolution_page.h"
#include "pages/vault_work.h"
#include "ui/app_shell.h"
#include "ui/navigator.h"
#include "ui/user_error.h"

#include <QPointer>
#include <QTimer>
#include <memory>
#include <optional>

namespace ImportFlow {

namespace {

QString describe(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception &e) {
    return userErrorText(e);
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

// What the compare's work hands back: its failure, if any, with the vault
// read for the stores.
struct Compared {
  std::exception_ptr failure;
  std::shared_ptr<VaultLoad> load;
};

// What the commit's work hands back: its failure, if any, and the vault as
// read after it (or after the rollback) for the stores.
struct Committed {
  std::exception_ptr failure;
  std::shared_ptr<VaultLoad> load;
};

// The stores take the vault read on the worker, as home's own load does;
// their former lists are freed on a worker.
void applyLoad(QWidget *context, std::shared_ptr<VaultLoad> load) {
  if (AppStores *stores = storesOf(context)) {
    // A failing list stays as it was; the next load tries again.
    applyVaultLoad(*stores, *load, {});
  }
  releaseInBackground(std::move(load));
}

void commit(QWidget *context, std::shared_ptr<VaultImport> import,
            std::shared_ptr<const ImportDecisions> decisions, const Ends &ends) {
  // Confirmed by the user: the lock lets the commit end and comes after it.
  VaultWork::runToEnd(
      context,
      [import, decisions] {
        Committed out;
        try {
          import->commit(*decisions);
        } catch (...) {
          out.failure = std::current_exception();
        }
        // Read here, still off the UI thread, so the screens show what the
        // vault holds after the import or after its rollback.
        out.load = import->readForStores();
        return out;
      },
      [context = QPointer<QWidget>(context), ends](BackgroundResult<Committed> &result, bool lockCame) {
        // Once this end has run, the file's tree and its records are freed:
        // their pages go back to the system.
        QTimer::singleShot(0, [] { releaseFreedMemoryLater(); });
        if (!context && !lockCame)
          return; // the page went: the commit was refused, nobody to tell
        Committed out;
        std::optional<QString> failure;
        try {
          out = result.take();
          if (out.failure)
            failure = describe(out.failure);
        } catch (...) {
          failure = describe(std::current_exception());
        }
        if (lockCame) {
          // The lock has emptied the stores: the next sign-in reads the vault.
          if (out.load)
            releaseInBackground(std::move(out.load));
          if (ends.afterLock)
            ends.afterLock(failure);
          return;
        }
        if (out.load)
          applyLoad(context, std::move(out.load));
        if (failure) {
          if (ends.onFailure)
            ends.onFailure(*failure);
          return;
        }
        if (ends.onDone)
          ends.onDone();
      });
}

} // namespace

void run(QWidget *context, std::shared_ptr<VaultImport> import, Ends ends, std::function<bool()> wanted) {
  if (!context) {
    if (ends.onFailure)
      ends.onFailure(QStringLiteral("The import has no page to run on."));
    return;
  }
  VaultWork::run(
      context,
      [import] {
        Compared out;
        try {
          import->compare();
        } catch (...) {
          out.failure = std::current_exception();
          out.load = import->readForStores();
        }
        return out;
      },
      [context, import, ends, wanted](BackgroundResult<Compared> &result) {
        Compared out;
        try {
          out = result.take();
        } catch (...) {
          if (ends.onFailure)
            ends.onFailure(describe(std::current_exception()));
          return;
        }
        // The steps that need the caller: a caller gone ends the import there.
        const bool stillWanted = !wanted || wanted();
        if (out.failure) {
          if (!stillWanted)
            return;
          if (out.load)
            applyLoad(context, std::move(out.load));
          if (ends.onFailure)
            ends.onFailure(describe(out.failure));
          return;
        }
        if (!import->needsDecisions()) {
          commit(context, import, std::make_shared<const ImportDecisions>(), ends);
          return;
        }
        Navigator *nav = Navigator::of(context);
        if (!nav || !stillWanted)
          return; // nothing to decide on: the import ends, nothing written
        QPointer<QWidget> guard(context);
        auto *page = new ConflictResolutionPage(import->conflicts());
        // The file's tree and the local read went with the compare: their
        // pages go back while the user decides.
        QTimer::singleShot(0, [] { releaseFreedMemoryLater(); });
        nav->pushForResult(page, context, [guard, import, ends](const QVariant &answer) {
          const auto decisions = answer.value<std::shared_ptr<ImportDecisions>>();
          if (!decisions) {
            if (ends.onLeft)
              ends.onLeft();
            return;
          }
          if (guard)
            commit(guard, import, decisions, ends);
        });
      });
}

} // namespace ImportFlow
