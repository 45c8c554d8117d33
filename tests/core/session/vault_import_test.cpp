#include "core/session/vault_import.h"

#include "core/crypto/encryption_helper.h"
#include "core/database/vault_database.h"
#include "core/platform/default_secure_store.h"
#include "core/session/preferences.h"
#include "support/import_decisions.h"
#include "support/test_env.h"
#include "support/vault_samples.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

namespace {

ColumnMap fileNote(const std::string &id) {
  return {{"id", id},
          {"title", "del archivo"},
          {"content", "c"},
          {"created_at", "2024-01-01T00:00:00.000"},
          {"modified_at", "2024-01-01T00:00:00.000"}};
}

class VaultImportTest : public VaultFixture {
protected:
  void TearDown() override {
    // The local reads go back to this thread with deleteLater.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaultFixture::TearDown();
  }
  // A vault file holding `inner` under `password` and a salt of its own.
  static std::string fileUnder(const std::string &password, const ColumnMap &inner) {
    const std::string salt = crypto::base64Encode(crypto::randomBytes(16));
    return vault_file::build(vault_file::dump(inner), salt, EncryptionHelper::deriveKey(password, salt));
  }
  QString write(const std::string &bytes) {
    const QString path = dir_->filePath("import.json");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), qint64(bytes.size()));
    return path;
  }
  VaultDatabase &db = VaultDatabase::instance();
};

// The home screen's options: nothing opens before the vault's password has
// passed; then a file opens with it, and only a vault file of another salt
// asks for its own password. The creation page's never asks: the typed
// password is the file's. None of it writes anything.
TEST_F(VaultImportTest, OpeningChecksTheVaultsPasswordAndAsksOnlyForAnotherPasswordsFile) {
  createMasterKey("local password");
  vault_samples::fill(db);
  const std::string own = db.transfer().exportDatabaseToBytes("local password").value();
  std::string altered = own;
  altered[altered.size() - 3] = altered[altered.size() - 3] == 'a' ? 'b' : 'a'; // inside "hmac"
  const std::string other = fileUnder("file password", {{"notes", {fileNote("n-file")}}});
  // Authentic under its password, but no vault inside: damaged, whichever
  // password it was made under.
  const std::string ownNoVault = vault_file::build("[1,2,3]", keys().entries[kSaltKey],
                                                   *crypto::base64Decode(keys().entries[kDerivedKey]));
  const std::string otherNoVault = [] {
    const std::string salt = crypto::base64Encode(crypto::randomBytes(16));
    return vault_file::build("[1,2,3]", salt, EncryptionHelper::deriveKey("file password", salt));
  }();
  const auto rowsBefore = vault_samples::rawRows(db);
  const auto keysBefore = keys().entries;
  using Opened = VaultImport::Opened;

  {
    VaultImport unchecked(VaultImport::Options::home());
    EXPECT_EQ(unchecked.open(write(own), "local password"), Opened::Failed)
        << "the password was never checked";
    VaultImport wrong(VaultImport::Options::home());
    EXPECT_FALSE(wrong.checkMasterPassword("file password"));
    EXPECT_EQ(wrong.open(write(other), "file password"), Opened::Failed);
  }

  const struct {
    const char *name;
    std::optional<std::string> file; // none: no file at the path
    Opened home, creation;           // with the vault's password
    bool damaged = false;            // found so, by the password that was the file's
  } cases[] = {
      {"the vault's own file", own, Opened::File, Opened::File},
      {"a file of another password", other, Opened::NeedsFilePassword, Opened::Failed},
      {"the vault's own file, altered", altered, Opened::Failed, Opened::Failed},
      {"no vault file", std::string(R"({"salt":1,"iv":"a"})"), Opened::Failed, Opened::Failed},
      {"no file", std::nullopt, Opened::Failed, Opened::Failed},
      {"the vault's own key over a list", ownNoVault, Opened::Failed, Opened::Failed, true},
      {"another password's key over a list", otherNoVault, Opened::NeedsFilePassword, Opened::Failed, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = c.file ? write(*c.file) : dir_->filePath("missing.json");
    VaultImport home(VaultImport::Options::home());
    ASSERT_TRUE(home.checkMasterPassword("local password"));
    home.startLocalRead();
    EXPECT_EQ(home.open(path, "local password"), c.home);
    EXPECT_EQ(home.needsFilePassword(), c.home == Opened::NeedsFilePassword);
    if (home.needsFilePassword()) {
      EXPECT_FALSE(home.fileDamaged());
      EXPECT_FALSE(home.tryFilePassword("local password"));
      EXPECT_FALSE(home.fileDamaged()) << "a wrong password tells nothing of the file";
      EXPECT_TRUE(home.needsFilePassword()) << "another try stays open";
      EXPECT_EQ(home.tryFilePassword("file password"), !c.damaged);
      EXPECT_EQ(home.needsFilePassword(), c.damaged);
    }
    EXPECT_EQ(home.fileDamaged(), c.damaged);
    VaultImport creation(VaultImport::Options::creation());
    EXPECT_EQ(creation.open(path, "local password"), c.creation);
    EXPECT_FALSE(creation.needsFilePassword());
    EXPECT_EQ(vault_samples::rawRows(db), rowsBefore);
    EXPECT_EQ(keys().entries, keysBefore);
  }
  VaultImport creation(VaultImport::Options::creation());
  EXPECT_EQ(creation.open(write(other), "file password"), Opened::File);
}

enum class Caller { Home, Creation, Received, ReceivedReplacing };
struct CallerCase {
  const char *name;
  Caller caller;
  size_t notesAfter; // the vault's one note and the file's, or the file's alone
};

void PrintTo(const CallerCase &c, std::ostream *os) {
  *os << c.name;
}

class VaultImportCallerTest : public VaultImportTest, public ::testing::WithParamInterface<CallerCase> {};

// Each caller's whole import: the file opened as that caller opens it, the
// compare, the commit and the stores' read. The file's key becomes the
// vault's, and no caller's import stores the sign-in choice.
TEST_P(VaultImportCallerTest, MergesCommitsAndReadsTheVaultForTheStores) {
  const CallerCase c = GetParam();
  Preferences::setBool("remember_password", true);
  if (c.caller != Caller::Creation) {
    createMasterKey("local password");
    vault_samples::fill(db);
  }
  const std::string bytes = fileUnder("file password", {{"notes", {fileNote("n-file")}}});

  std::optional<VaultImport> import;
  switch (c.caller) {
  case Caller::Home:
    import.emplace(VaultImport::Options::home());
    ASSERT_TRUE(import->checkMasterPassword("local password"));
    import->startLocalRead();
    ASSERT_EQ(import->open(write(bytes), "local password"), VaultImport::Opened::NeedsFilePassword);
    ASSERT_TRUE(import->tryFilePassword("file password"));
    break;
  case Caller::Creation:
    import.emplace(VaultImport::Options::creation());
    ASSERT_EQ(import->open(write(bytes), "file password"), VaultImport::Opened::File);
    break;
  case Caller::Received:
  case Caller::ReceivedReplacing: {
    import.emplace(VaultImport::Options::received(c.caller == Caller::ReceivedReplacing));
    auto file =
        std::make_shared<const DownloadedFile>(DownloadedFile::read(QByteArray::fromStdString(bytes)));
    ASSERT_TRUE(import->receive(file));
    EXPECT_FALSE(import->tryFilePassword("local password"));
    ASSERT_TRUE(import->tryFilePassword("file password"));
    break;
  }
  }

  import->compare();
  EXPECT_TRUE(import->needsDecisions()) << "the file's note is the file's only";
  if (c.caller == Caller::ReceivedReplacing) {
    forEachEntryKind([&]<class R>() { EXPECT_TRUE(import->conflicts().of<R>().localOnly.empty()); });
  }
  import->commit(keepAndAddAll(import->conflicts()));

  EXPECT_TRUE(EncryptionHelper(defaultSecureStore()).verifyPassword("file password"));
  EXPECT_EQ(db.entries<Note>().getAll().size(), c.notesAfter);
  EXPECT_EQ(Preferences::getBool("remember_password"), true);
  const std::shared_ptr<VaultLoad> load = import->readForStores();
  ASSERT_EQ(load != nullptr, c.caller != Caller::Creation) << "the creation page's next page loads them";
  if (load) {
    EXPECT_EQ(load->part<Note>().entries.size(), c.notesAfter);
    EXPECT_FALSE(load->part<Credential>().error);
  }
}

INSTANTIATE_TEST_SUITE_P(Callers, VaultImportCallerTest,
                         ::testing::Values(CallerCase{"Home", Caller::Home, 2},
                                           CallerCase{"Creation", Caller::Creation, 1},
                                           CallerCase{"Received", Caller::Received, 2},
                                           CallerCase{"ReceivedReplacing", Caller::ReceivedReplacing, 1}),
                         [](const auto &c) { return std::string(c.param.name); });

// A file of the wrong shape fails the compare: nothing is written, and the
// stores are still read so that the screens show what the vault holds.
TEST_F(VaultImportTest, AFailingCompareWritesNothingAndStillReadsForTheStores) {
  createMasterKey("local password");
  vault_samples::fill(db);
  const auto rowsBefore = vault_samples::rawRows(db);
  VaultImport import(VaultImport::Options::home());
  ASSERT_TRUE(import.checkMasterPassword("local password"));
  ASSERT_EQ(
      import.open(write(fileUnder("local password", {{"tags", ColumnMap::array({1})}})), "local password"),
      VaultImport::Opened::File);
  EXPECT_THROW(import.compare(), ConversionError);
  EXPECT_EQ(vault_samples::rawRows(db), rowsBefore);
  const std::shared_ptr<VaultLoad> load = import.readForStores();
  ASSERT_TRUE(load);
  EXPECT_EQ(load->part<Credential>().entries.size(), 1u);
}

} // namespace
