/*
 * Tests the import flow: the conflict page's list model and the decisions it hands back, the
 * locale-dependent date text, and imports started from the home screen and from the creation page.
 * The fixture's offerFile writes a vault file encrypted under a chosen password and makes the fake
 * open dialog answer with its path, so each import test calls it before starting a page. The tests
 * then drive the pages through their public calls and check the secure store, the preferences and
 * the database. They confirm that a wrong password writes nothing and that leaving the conflict
 * page stores nothing.
 */
#include "core/crypto/encryption_helper.h"
#include "core/database/vault_file.h"
#include "core/i18n/l10n.h"
#include "core/model/entry_kinds.h"
#include "core/platform/default_secure_store.h"
#include "core/session/preferences.h"
#include "pages/conflict_resolution_page.h"
#include "pages/create_password_screen.h"
#include "pages/home_view_page.h"
#include "pages/login_page.h"
#include "pages/password_biometric_dialog.h"
#include "support/app_fixture.h"
#include "support/fake_file_dialogs.h"
#include "support/imported_lists.h"
#include "support/vault_samples.h"
#include "ui/shown_date.h"
#include "widgets/custom_button.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// Everything but id, service and password is fixed, so two credentials sharing an id differ only
// in the fields passed here. The conflict test relies on this when it expects the password to be
// the only differing row.
Credential credential(const std::string &id, const std::string &service, const std::string &password) {
  return Credential(id, service, "ana", "ana@example.org", password, "", false, "2024-03-05T14:07:00.000",
                    "2024-03-05T14:07:00.000", 0);
}

class ImportPagesTest : public AppFixture {
protected:
  // Writes a vault file holding `inner` under `password` and points the
  // open dialog at it.
  void offerFile(const ColumnMap &inner, const std::string &password) {
    // A fresh 16-byte salt per file means the derived key, and so the file, opens only with
    // `password` and this salt.
    const std::string salt = crypto::base64Encode(crypto::randomBytes(16));
    const std::string bytes =
        vault_file::build(vault_file::dump(inner), salt, EncryptionHelper::deriveKey(password, salt));
    // The file lives in the fixture's directory; writing fails the calling test through
    // ASSERT_TRUE, and the dialog is installed only after the write succeeds.
    const QString path = dir_->filePath("import.json");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), qint64(bytes.size()));
    f.close();
    // From here on, the code under test gets `path` whenever it asks to open a file, and
    // `openAsked` counts those requests.
    dialogs = &installFakeFileDialogs();
    dialogs->openAnswer = path;
  }
  // The smallest column map a note needs; content and both timestamps are fixed, so only id and
  // title tell notes apart.
  static ColumnMap noteMap(const std::string &id, const std::string &title) {
    return {{"id", id},
            {"title", title},
            {"content", "c"},
            {"created_at", "2024-01-01T00:00:00.000"},
            {"modified_at", "2024-01-01T00:00:00.000"}};
  }
  // Returns null while no password prompt is open, so callers poll it inside QTRY_VERIFY until the
  // asynchronous prompt appears.
  PasswordBiometricDialog *openPrompt() {
    for (AppDialog *d : AppDialog::openDialogs(window.get()))
      if (auto *prompt = qobject_cast<PasswordBiometricDialog *>(d))
        return prompt;
    return nullptr;
  }
  // Stays null until offerFile runs; tests that read it must call offerFile first.
  FakeFileDialogs *dialogs = nullptr;
};

// Local has c1 (password "old") and c2; the import has c1 (password "new") and c3. So c1 is the
// one conflict, c2 is local-only and c3 is imported-only, one of each.
TEST_F(ImportPagesTest, ConflictPageDecisionsAndBulkMenus) {
  createMasterKey("m");
  VaultDatabase &db = VaultDatabase::instance();
  db.entries<Credential>().insert(credential("c1", "Mail", "old").toMap());
  db.entries<Credential>().insert(credential("c2", "Git", "g").toMap());
  std::vector<Credential> imported = {credential("c1", "Mail", "new"), credential("c3", "Nuevo", "n")};
  const ImportConflictResult result = db.merge().detectConflicts(importedLists(imported));
  ASSERT_EQ(result.of<Credential>().conflicts.size(), 1u);
  ASSERT_EQ(result.of<Credential>().localOnly.size(), 1u);
  ASSERT_EQ(result.of<Credential>().importedOnly.size(), 1u);

  // A page under the conflict page gives pushForResult somewhere to return to, which the depth
  // check at the end uses.
  start([] { return new LoginPage; });
  auto *page = new ConflictResolutionPage(result);
  // A sentinel distinguishes "callback not run" from "closed with an empty QVariant", which is
  // what the Escape case expects.
  QVariant closedWith = QStringLiteral("not closed");
  nav().pushForResult(page, window.get(), [&](const QVariant &r) { closedWith = r; });
  ConflictListModel *model = page->model();
  // Three items, one per entry, while row(0) is a section header; items and rows are indexed
  // separately.
  ASSERT_EQ(model->itemCount(), 3);
  // Sections in order, each with its header row first.
  EXPECT_EQ(model->row(0).type, ConflictListModel::RowType::Section);
  EXPECT_EQ(model->item(0).section, ConflictSection::Conflicts);
  EXPECT_EQ(model->item(1).section, ConflictSection::LocalOnly);
  EXPECT_EQ(model->item(2).section, ConflictSection::ImportedOnly);
  EXPECT_EQ(model->title(model->item(0)), "Mail (ana)");

  // The difference rows: only the password differs, and it is masked.
  const auto rows = model->fieldRows(model->item(0));
  // A conflict shows 8 field rows, against 9 for the local-only entry, because the creation time
  // is left out.
  ASSERT_EQ(rows.size(), 8u) << "no creation time in a conflict";
  for (const auto &r : rows)
    EXPECT_EQ(r.differs, r.label == S::of().fieldPassword()) << r.label.toStdString();
  // Index 3 is the password row, the one that differs; it is flagged secret so its value is
  // masked.
  EXPECT_TRUE(rows[3].secret);
  EXPECT_EQ(model->fieldRows(model->item(1)).size(), 9u);

  EXPECT_FALSE(page->finishButton()->isEnabled());
  // keepBoth only decides conflicts; the finish button waits until the local-only and
  // imported-only items are decided as well.
  page->applyBulkAction(ConflictResolutionAction::keepBoth);
  EXPECT_FALSE(page->finishButton()->isEnabled()) << "the one-sided entries still need a decision";
  page->applyBulkPresenceLocal(PresenceResolutionAction::remove);
  page->applyBulkPresenceImported(PresenceResolutionAction::add);
  EXPECT_TRUE(page->finishButton()->isEnabled());
  // An individual choice after a bulk one changes only that item.
  model->decide(0, int(ConflictResolutionAction::overwriteWithImported));
  EXPECT_EQ(model->item(2).decision, int(PresenceResolutionAction::add));
  // A bulk choice from the menu replaces it again.
  QMenu *menu = page->openBulkMenu(0);
  menu->actions().at(0)->trigger();
  EXPECT_EQ(model->item(0).decision, int(ConflictResolutionAction::keepLocal));
  menu->close();

  const auto decisions = model->decisions();
  EXPECT_EQ(decisions->conflictAction(result.of<Credential>().conflicts[0]),
            ConflictResolutionAction::keepLocal);
  EXPECT_EQ(decisions->presenceAction(result.of<Credential>().localOnly[0]),
            PresenceResolutionAction::remove);
  EXPECT_EQ(decisions->presenceAction(result.of<Credential>().importedOnly[0]),
            PresenceResolutionAction::add);

  // Finishing closes the page with a shared_ptr to ImportDecisions that holds one decision per
  // item, 3 here.
  QTest::mouseClick(page->finishButton(), Qt::LeftButton);
  ASSERT_TRUE(closedWith.canConvert<std::shared_ptr<ImportDecisions>>());
  EXPECT_EQ(closedWith.value<std::shared_ptr<ImportDecisions>>()->size(), 3u);

  // Escape after choices is the back action: no result.
  auto *again = new ConflictResolutionPage(result);
  closedWith = QStringLiteral("not closed");
  nav().pushForResult(again, window.get(), [&](const QVariant &r) { closedWith = r; });
  again->applyBulkPresenceImported(PresenceResolutionAction::ignore);
  again->setFocus();
  QTest::keyClick(again, Qt::Key_Escape);
  EXPECT_FALSE(closedWith.isValid());
  EXPECT_EQ(nav().depth(), 1);
}

TEST_F(ImportPagesTest, DatesFollowTheInterfaceLanguage) {
  start([] { return new LoginPage; });
  // English gives "05 Mar 2024, 02:07 PM"; a six-digit fraction parses the same; text that does
  // not parse, including an empty string, comes back unchanged.
  S::load(AppLocale{"en", {}, std::nullopt});
  EXPECT_EQ(shownDateTime("2024-03-05T14:07:00.000"), "05 Mar 2024, 02:07 PM");
  EXPECT_EQ(shownDateTime("2024-03-05T14:07:00.123456"), "05 Mar 2024, 02:07 PM");
  EXPECT_EQ(shownDateTime("not a date"), "not a date");
  EXPECT_EQ(shownDateTime(""), "");
  S::load(AppLocale{"es", {}, std::nullopt});
  EXPECT_NE(shownDateTime("2024-03-05T14:07:00.000"), "05 Mar 2024, 02:07 PM");
}

// The home import first checks the typed password against the vault's; a
// file made under another password is opened with a second prompt.
TEST_F(ImportPagesTest, HomeImportVerifiesThePasswordAndAsksForTheFilesOwn) {
  createMasterKey("local password");
  vault_samples::fill(VaultDatabase::instance());
  // Snapshot of the raw rows, so the rejected attempt below can be shown to have written nothing.
  const auto rawBefore = vault_samples::rawRows(VaultDatabase::instance());
  offerFile({{"notes", {noteMap("n-file", "del archivo")}}}, "file password");
  start([] { return new HomeViewPage; });
  auto *home = top<HomeViewPage>();
  ASSERT_TRUE(home);

  // Someone at the unlocked machine, without the master password.
  home->importWithPassword("file password");
  QTRY_COMPARE(message(), S::of().contrasenaIncorrecta());
  EXPECT_EQ(dialogs->openAsked, 0);
  EXPECT_EQ(vault_samples::rawRows(VaultDatabase::instance()), rawBefore);

  home->importWithPassword("local password");
  QTRY_COMPARE(dialogs->openAsked, 1);
  PasswordBiometricDialog *second = nullptr;
  // The master password verified, but the file was made under another one, so a second prompt asks
  // for the file's password.
  QTRY_VERIFY((second = openPrompt()) != nullptr); // the file does not open with the master password
  QTest::keyClicks(second->passwordField(), "file password");
  second->acceptButton()->click();
  auto *page = waitFor<ConflictResolutionPage>();
  ASSERT_TRUE(page);
  // Only one salt is stored and the master password still verifies: nothing changes until the
  // conflict page is finished.
  EXPECT_EQ(keys().entries.count(kSaltKey), 1u);
  EXPECT_TRUE(EncryptionHelper(defaultSecureStore()).verifyPassword("local password"))
      << "nothing switched before the page is finished";

  page->applyBulkPresenceLocal(PresenceResolutionAction::keep);
  page->applyBulkPresenceImported(PresenceResolutionAction::add);
  // Keeping the local entries and adding the imported one gives 2 notes, and the vault's password
  // becomes the file's. The sample credential must still decrypt to its service name.
  page->finish();
  QTRY_COMPARE(message(), HomeViewPage::importDone());
  EXPECT_EQ(top<HomeViewPage>(), home);
  EXPECT_TRUE(EncryptionHelper(defaultSecureStore()).verifyPassword("file password"));
  EXPECT_EQ(VaultDatabase::instance().entries<Note>().getAll().size(), 2u);
  EXPECT_EQ(VaultDatabase::instance().entries<Credential>().getAll()[0].serviceName, "Correo ñandú")
      << "re-encrypted, readable";
}

// From the creation page, on an empty vault: the conflict page, then the
// sign-in page (box unticked), the box's value stored.
TEST_F(ImportPagesTest, CreationPageImportsIntoAnEmptyVault) {
  // The file holds one note and one tag and the vault is empty, so every entry lands in the
  // imported-only section.
  offerFile({{"notes", {noteMap("n-file", "del archivo")}}, {"tags", {{{"id", "t1"}, {"name", "viaje"}}}}},
            "file password");
  start([] { return new CreatePasswordScreen; });
  auto *create = top<CreatePasswordScreen>();
  ASSERT_TRUE(create);

  // A wrong file password reports importFailed and stores no key at all.
  create->importWithPassword("wrong");
  QTRY_COMPARE(message(), HomeViewPage::importFailed());
  EXPECT_TRUE(keys().entries.empty());

  create->importWithPassword("file password");
  auto *page = waitFor<ConflictResolutionPage>();
  ASSERT_TRUE(page) << "every entry of the file is imported-only";
  // Leaving the page writes nothing and stores no key.
  Navigator::closePage(page);
  EXPECT_EQ(top<CreatePasswordScreen>(), create);
  EXPECT_TRUE(keys().entries.empty());
  EXPECT_TRUE(VaultDatabase::instance().tags().getAllTags().empty());

  create->importWithPassword("file password");
  page = waitFor<ConflictResolutionPage>();
  ASSERT_TRUE(page);
  page->applyBulkPresenceImported(PresenceResolutionAction::add);
  page->finish();
  // After finishing, the creation path goes to the sign-in page and leaves "remember_password"
  // unset. The note arrives with empty tags while the tag itself is stored.
  QTRY_VERIFY(top<LoginPage>());
  EXPECT_EQ(message(), S::of().baseDatosImportada());
  EXPECT_FALSE(Preferences::getBool("remember_password").has_value());
  EXPECT_TRUE(EncryptionHelper(defaultSecureStore()).verifyPassword("file password"));
  ASSERT_EQ(VaultDatabase::instance().entries<Note>().getAll().size(), 1u);
  EXPECT_EQ(VaultDatabase::instance().entries<Note>().getAll()[0].tags, "");
  EXPECT_EQ(VaultDatabase::instance().tags().getAllTags().size(), 1u);
}

// With the box ticked the home screen opens, yet the import stores neither
// "remember_password" nor the plain copy: the next start asks for the file's
// password. A value left from an earlier vault goes too.
TEST_F(ImportPagesTest, CreationPageImportWithTheBoxTickedStillAsksAtTheNextStart) {
  offerFile({{"notes", {noteMap("n-file", "del archivo")}}}, "file password");
  // A value left over from earlier must be removed by the import, not merely left alone.
  Preferences::setBool("remember_password", true);
  start([] { return new CreatePasswordScreen; });
  auto *create = top<CreatePasswordScreen>();
  ASSERT_TRUE(create);
  // With the box ticked, finishing opens the home screen instead of the sign-in page.
  create->noAskPasswordBox()->click();
  ASSERT_TRUE(create->noAskPassword());

  create->importWithPassword("file password");
  auto *page = waitFor<ConflictResolutionPage>();
  ASSERT_TRUE(page);
  page->applyBulkPresenceImported(PresenceResolutionAction::add);
  page->finish();
  QTRY_VERIFY(top<HomeViewPage>());
  EXPECT_EQ(message(), S::of().baseDatosImportada());
  EXPECT_FALSE(Preferences::getBool("remember_password").has_value());
  EXPECT_FALSE(keys().entries.count(kPlainKey));
  EXPECT_TRUE(EncryptionHelper(defaultSecureStore()).verifyPassword("file password"));

  // A restart with neither the preference nor the plain key stored lands on the sign-in page.
  start();
  EXPECT_TRUE(waitFor<LoginPage>());
}

} // namespace
