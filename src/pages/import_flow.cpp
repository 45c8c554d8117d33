#include "pages/import_flow.h"

#include "components/entry_kind_view.h"
#include "database/credentials_db_helper.h"
#include "main_app.h"
#include "pages/conflict_resolution_page.h"
#include "utils/navigator.h"

#include <QPointer>
#include <memory>

namespace ImportFlow {

void reloadStores(QWidget *context) {
  AppStores *stores = AppStores::of(context);
  if (!stores)
    return;
  for (EntityKind kind : {EntityKind::Credential, EntityKind::Note, EntityKind::Server, EntityKind::Database,
                          EntityKind::Token}) {
    try {
      entryKindView(kind).load(*stores);
    } catch (const std::exception &) {
      // The list stays as it was; the next load tries again.
    }
  }
}

namespace {

QString describe(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception &e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

void failed(const QPointer<QWidget> &context, const Ends &ends, std::exception_ptr failure) {
  if (ends.reloadStores && context)
    reloadStores(context);
  if (ends.onFailure)
    ends.onFailure(describe(failure));
}

void commit(const QPointer<QWidget> &context, ImportMergeSequence &sequence, const ImportDecisions &decisions,
            const Ends &ends) {
  try {
    sequence.commit(decisions);
  } catch (...) {
    failed(context, ends, std::current_exception());
    return;
  }
  if (ends.reloadStores && context)
    reloadStores(context);
  if (ends.onDone)
    ends.onDone();
}

} // namespace

void run(QWidget *context, OpenedVaultFile file, ImportMergeSequence::Mode mode, Ends ends,
         VaultPreload *localRead) {
  QPointer<QWidget> guard(context);
  std::shared_ptr<ImportMergeSequence> sequence;
  try {
    sequence = std::make_shared<ImportMergeSequence>(DBHelper::instance(), std::move(file), mode, localRead);
  } catch (...) {
    failed(guard, ends, std::current_exception());
    return;
  }
  if (!sequence->needsDecisions()) {
    commit(guard, *sequence, ImportDecisions(), ends);
    return;
  }
  Navigator *nav = context ? Navigator::of(context) : nullptr;
  if (!nav)
    return; // nothing to decide on: the import ends, nothing written
  auto *page = new ConflictResolutionPage(sequence->result());
  nav->pushForResult(page, context, [guard, sequence, ends](const QVariant &result) {
    const auto decisions = result.value<std::shared_ptr<ImportDecisions>>();
    if (!decisions) {
      if (ends.onLeft)
        ends.onLeft();
      return;
    }
    commit(guard, *sequence, *decisions, ends);
  });
}

} // namespace ImportFlow
