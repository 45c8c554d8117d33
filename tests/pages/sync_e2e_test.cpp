#include "core/database/vault_database.h"
#include "core/i18n/l10n.h"
#include "pages/conflict_resolution_page.h"
#include "pages/home_view_page.h"
#include "pages/login_page.h"
#include "pages/vault_work.h"
#include "support/app_fixture.h"
#include "support/sync_driver.h"
#include "support/test_relay.h"
#include "support/vault_samples.h"
#include "support/wait_until.h"
#include "widgets/icon_button.h"

#include <gtest/gtest.h>
#include <optional>

using sync_driver::startReceive;
using sync_driver::waitForDialog;

namespace {

// Every entry's fields as the vault gives them, decrypted.
std::vector<std::string> entries() {
  VaultDatabase &db = VaultDatabase::instance();
  std::vector<std::string> out;
  forEachEntryKind([&]<class R>() {
    for (const R &e : db.entries<R>().getAll())
      out.push_back(vault_file::dump(e.toMap()));
  });
  std::sort(out.begin(), out.end());
  return out;
}

// Machine A sends its vault; then the same process becomes machine B with
// its own vault folder and keys and receives it from the real pages.
class SyncEndToEnd : public AppFixture {
protected:
  void SetUp() override {
    AppFixture::SetUp();
    createMasterKey("alpha");
    vault_samples::fill(VaultDatabase::instance());
    start([] { return new HomeViewPage; });
    ASSERT_TRUE(relay.listening());
    aEntries = entries();
    aKeys = keys().entries;
  }

  SyncOptionsPage *syncPage() {
    auto *page = new SyncOptionsPage(relay.config());
    nav().push(page);
    return page;
  }

  QString sendFromA() {
    SyncSendModal *modal = sync_driver::send(syncPage(), "alpha");
    const QString code = modal->code();
    modal->closeButton()->click();
    nav().pop();
    return code;
  }

  // Machine B: another folder, another master password, one local note.
  void becomeB() {
    VaultDatabase::instance().closeDatabase();
    ASSERT_TRUE(dirB.isValid());
    VaultDatabase::instance().setDirectory(dirB.path());
    clearKeys();
    createMasterKey("beta");
    VaultDatabase::instance().entries<Note>().insert(ColumnMap{{"title", "solo en B"},
                                                               {"content", "b"},
                                                               {"tags", ""},
                                                               {"created_at", "2024-05-01T10:00:00.000"},
                                                               {"modified_at", "2024-05-01T10:00:00.000"}});
    bRows = vault_samples::rawRows(VaultDatabase::instance());
    bKeys = keys().entries;
  }

  void expectBUnchanged() {
    EXPECT_EQ(vault_samples::rawRows(VaultDatabase::instance()), bRows);
    EXPECT_EQ(keys().entries, bKeys);
  }

  // Down to the password prompt through the data-loss warning.
  SyncReceiveModal *toPrompt(const QString &code, bool confirm = true) {
    SyncReceiveModal *modal = syncPage()->showReceiveModal();
    startReceive(modal, code);
    AppDialog *warning = nullptr;
    for (AppDialog *d : AppDialog::openDialogs())
      if (d->objectName() == "syncDataLossWarning")
        warning = d;
    EXPECT_TRUE(warning);
    if (!warning)
      return modal;
    for (QPushButton *b : warning->actions())
      if (b->text() == (confirm ? S::of().syncReplaceMyData() : S::of().cancelar()))
        b->click();
    return modal;
  }

  AppStores &stores() { return root->state()->stores(); }

  TestRelay relay;
  QTemporaryDir dirB;
  std::vector<std::string> aEntries, bRows;
  std::map<std::string, std::string> aKeys, bKeys;
};

TEST_F(SyncEndToEnd, ReplacementPathLeavesOnlyTheSentVault) {
  const QString code = sendFromA();
  ASSERT_FALSE(code.isEmpty());
  becomeB();

  // Declined warning, wrong password, left conflict page: nothing changes.
  SyncReceiveModal *declined = toPrompt(code, /*confirm=*/false);
  EXPECT_EQ(declined->statusMessage(), S::of().syncImportCancelled());
  EXPECT_FALSE(waitForDialog<PasswordBiometricDialog>(50));
  declined->closeButton()->click();
  nav().pop();
  expectBUnchanged();

  SyncReceiveModal *wrong = toPrompt(code);
  EXPECT_EQ(wrong->statusMessage(), S::of().syncDownloadReady());
  ASSERT_TRUE(sync_driver::typePassword("not alpha"));
  sync_driver::waitImported(wrong);
  EXPECT_EQ(wrong->errorMessage(), S::of().syncWrongPassword());
  EXPECT_TRUE(wrong->downloadButton()->isEnabled());
  expectBUnchanged();

  // Pressing the button again downloads again; this time the conflict page is
  // left.
  startReceive(wrong, code);
  for (AppDialog *d : AppDialog::openDialogs())
    if (d->objectName() == "syncDataLossWarning")
      d->done(AppDialog::kYes);
  ASSERT_TRUE(sync_driver::typePassword("alpha"));
  auto *conflicts = waitFor<ConflictResolutionPage>();
  ASSERT_TRUE(conflicts);
  nav().pop();
  sync_driver::waitImported(wrong);
  EXPECT_FALSE(wrong->isImporting());
  EXPECT_FALSE(wrong->statusMessage());
  EXPECT_FALSE(wrong->errorMessage());
  expectBUnchanged();

  // Confirmed: only A's vault remains, under A's key, and home is the only
  // page.
  startReceive(wrong, code);
  for (AppDialog *d : AppDialog::openDialogs())
    if (d->objectName() == "syncDataLossWarning")
      d->done(AppDialog::kYes);
  ASSERT_TRUE(sync_driver::typePassword("alpha"));
  conflicts = waitFor<ConflictResolutionPage>();
  ASSERT_TRUE(conflicts);
  conflicts->applyBulkPresenceImported(PresenceResolutionAction::add);
  conflicts->finish();
  ASSERT_TRUE(QTest::qWaitFor([&] { return nav().depth() == 1 && top<HomeViewPage>(); }, kEventBoundMs));
  EXPECT_EQ(message(), S::of().baseDatosImportada());
  EXPECT_EQ(keys().entries.at(kSaltKey), aKeys.at(kSaltKey));
  EXPECT_EQ(keys().entries.at(kDerivedKey), aKeys.at(kDerivedKey));
  EXPECT_EQ(entries(), aEntries);
  EXPECT_EQ(VaultDatabase::instance().tags().getAllTags().size(), 2u);
  EXPECT_EQ(VaultDatabase::instance().tags().getAllEntityTags().size(), 3u);
  EXPECT_EQ(stores().of<Note>().entries().size(), 1u);
  EXPECT_EQ(stores().of<Note>().entries()[0].title, "Nota");
}

TEST_F(SyncEndToEnd, SameSaltImportsWithoutWarning) {
  const QString code = sendFromA();
  SyncReceiveModal *modal = syncPage()->showReceiveModal();
  startReceive(modal, " " + code + "\n");
  for (AppDialog *d : AppDialog::openDialogs())
    EXPECT_NE(d->objectName(), "syncDataLossWarning");
  ASSERT_TRUE(sync_driver::typePassword("alpha"));
  // Nothing differs: written at once, no conflict page.
  ASSERT_TRUE(QTest::qWaitFor([&] { return nav().depth() == 1 && top<HomeViewPage>(); }, kEventBoundMs));
  EXPECT_EQ(entries(), aEntries);
  EXPECT_EQ(keys().entries.at(kSaltKey), aKeys.at(kSaltKey));
}

TEST_F(SyncEndToEnd, StoresReloadWhenTheDialogClosedDuringTheImport) {
  const QString code = sendFromA();
  becomeB();
  SyncReceiveModal *modal = toPrompt(code);
  ASSERT_TRUE(sync_driver::typePassword("alpha"));
  auto *conflicts = waitFor<ConflictResolutionPage>();
  ASSERT_TRUE(conflicts);
  modal->done(AppDialog::kNoAnswer); // closed beneath the conflict page
  conflicts->applyBulkPresenceImported(PresenceResolutionAction::add);
  conflicts->finish();
  // The commit runs off the UI thread; the stores still hold A's entries.
  ASSERT_TRUE(QTest::qWaitFor([] { return !VaultWork::running(); }, kEventBoundMs));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return stores().of<Credential>().entries().size() == 1; }, kEventBoundMs));
  EXPECT_EQ(entries(), aEntries);
  EXPECT_EQ(stores().of<Note>().entries().size(), 1u);
  EXPECT_EQ(stores().of<Note>().entries()[0].title, "Nota");
  EXPECT_TRUE(top<SyncOptionsPage>()); // no dialog left to end the import on
}

// Closed before anything is written, while a work off the UI thread holds
// the import: the conflict page never opens, nothing is written and the sync
// page stays. (Closed beneath the conflict page: see the test above.)
TEST_F(SyncEndToEnd, ClosingTheDialogBeforeTheConflictPageEndsTheImport) {
  const QString code = sendFromA();
  becomeB();
  enum class Step { FileOpening, Comparing };
  const std::pair<const char *, Step> steps[] = {{"while the file opens", Step::FileOpening},
                                                 {"while the entries are compared", Step::Comparing}};
  for (const auto &[name, step] : steps) {
    SCOPED_TRACE(name);
    QPointer<SyncReceiveModal> modal = toPrompt(code);
    std::optional<sync_driver::PoolGate> gate(std::in_place, window.get());
    ASSERT_TRUE(sync_driver::typePassword("alpha"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return modal && modal->isWorking(); }, 5000));
    if (step == Step::Comparing) {
      // The file opens; the comparison it starts waits behind a new gate.
      gate->open();
      gate.emplace(window.get());
      ASSERT_TRUE(QTest::qWaitFor([] { return VaultWork::running(); }, 5000));
    }
    modal->done(AppDialog::kNoAnswer);
    gate.reset();
    // The work's end has run on the UI thread, and found no dialog.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !modal && !VaultWork::running(); }, 5000));
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(top<ConflictResolutionPage>());
    EXPECT_TRUE(top<SyncOptionsPage>());
    expectBUnchanged();
    nav().pop();
  }
}

TEST_F(SyncEndToEnd, LockDuringTheWorkOffTheUiThreadChangesNothing) {
  const QString code = sendFromA();
  ASSERT_FALSE(code.isEmpty());
  auto lockNow = [&] {
    AppLockService::instance().onLock();
    EXPECT_TRUE(top<LoginPage>());
  };
  // Also one opened over the page the lock hid.
  auto warningOpen = [&] {
    for (AppDialog *d : window->findChildren<AppDialog *>("syncDataLossWarning"))
      if (!d->isClosed())
        return true;
    return false;
  };
  // What the work off the UI thread gave has come back to the dialog (or
  // the dialog is gone, and with it what came back).
  auto delivered = []<class Modal>(Modal *modal) {
    return [m = QPointer<Modal>(modal)] { return !m || !m->isWorking(); };
  };

  // Sending: the lock comes while the export runs; nothing is uploaded.
  {
    const qsizetype requests = relay.requests.size();
    SyncSendModal *modal = syncPage()->showSendModal();
    ASSERT_TRUE(waitForDialog<PasswordBiometricDialog>());
    std::optional<sync_driver::PoolGate> gate(std::in_place, window.get());
    ASSERT_TRUE(sync_driver::typePassword("alpha"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return modal->isWorking(); }, kEventBoundMs));
    lockNow();
    gate.reset();
    QPointer<SyncSendModal> m(modal);
    ASSERT_TRUE(waitUntil(delivered(modal), "the export came back"));
    EXPECT_FALSE(m && m->isUploading());
    EXPECT_EQ(relay.requests.size(), requests);
    EXPECT_EQ(keys().entries, aKeys);
  }

  becomeB();
  // Receiving, while the download is read: no warning follows.
  {
    SyncReceiveModal *modal = syncPage()->showReceiveModal();
    std::optional<sync_driver::PoolGate> gate(std::in_place, window.get());
    modal->codeField()->setText(code);
    modal->downloadButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return modal->isWorking(); }, kEventBoundMs));
    lockNow();
    gate.reset();
    ASSERT_TRUE(waitUntil(delivered(modal), "the read download came back"));
    EXPECT_FALSE(warningOpen());
    expectBUnchanged();
  }
  // Receiving, while the file is opened after a confirmed replacement: no
  // import, no conflict page, the local vault and its keys as they were.
  {
    SyncReceiveModal *modal = toPrompt(code);
    std::optional<sync_driver::PoolGate> gate(std::in_place, window.get());
    ASSERT_TRUE(sync_driver::typePassword("alpha"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return modal->isWorking(); }, kEventBoundMs));
    lockNow();
    gate.reset();
    ASSERT_TRUE(waitUntil(delivered(modal), "the opened file came back"));
    EXPECT_FALSE(VaultWork::running()) << "no import started";
    settle();
    EXPECT_TRUE(top<LoginPage>());
    expectBUnchanged();
  }
}

} // namespace
