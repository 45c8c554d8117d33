// What protects the vault from other processes, other users, full disks,
// hostile files and key trouble: each case against real files and processes.
#include "core/crypto/errors.h"
#include "core/database/import_sequence.h"
#include "core/database/vault_database.h"
#include "core/database/vault_file.h"
#include "core/providers/credential_provider.h"
#include "core/providers/note_provider.h"
#include "core/providers/server_provider.h"
#include "support/entry_samples.h"
#include "support/fake_file_dialogs.h"
#include "support/test_env.h"
#include "support/vault_file_choice.h"
#include "support/wait_until.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

VaultDatabase &db() {
  return VaultDatabase::instance();
}

int modeOf(const QString &path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0)
    return -1;
  return static_cast<int>(st.st_mode & 07777);
}

QByteArray digestOf(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return {};
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Whether thread `tid` of this process is in a sleep call now: SQLite's
// busy handler sleeps between its tries for a lock.
bool sleepsNow(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  in >> number;
  return number == SYS_nanosleep || number == SYS_clock_nanosleep;
}

std::string rawColumn(const std::string &table, const std::string &column, const std::string &id) {
  SQLite::Statement q(db().database(), "SELECT " + column + " FROM " + table + " WHERE id = ?");
  q.bind(1, id);
  EXPECT_TRUE(q.executeStep());
  return q.getColumn(0).getString();
}

// A child process that runs `work` and ends; the parent learns through a
// pipe when the child is ready and tells it when to go on.
class Child {
public:
  template <class F> explicit Child(F work) {
    int up[2], down[2];
    if (::pipe(up) != 0 || ::pipe(down) != 0)
      std::abort();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(up[0]);
      ::close(down[1]);
      const int code = work([&] { (void)!::write(up[1], "r", 1); },
                            [&] {
                              char c;
                              (void)!::read(down[0], &c, 1);
                            });
      ::_exit(code);
    }
    ::close(up[1]);
    ::close(down[0]);
    ready_ = up[0];
    go_ = down[1];
  }
  // Waits until the child said it is ready.
  void waitReady() {
    char c;
    ASSERT_EQ(::read(ready_, &c, 1), 1);
  }
  // Lets the child go on and gives its exit code.
  int finish() {
    ::signal(SIGPIPE, SIG_IGN); // the child may have ended already
    (void)!::write(go_, "g", 1);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ::close(ready_);
    ::close(go_);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

private:
  pid_t pid_ = -1;
  int ready_ = -1, go_ = -1;
};

class VaultSafetyTest : public VaultFixture {};

} // namespace

// ---- fields that do not decrypt -------------------------------------------

// The vault's key and the foreign texts are the same in every run: whether a
// wrong key's last block passes the padding check is then never left to chance.
TEST_F(VaultSafetyTest, FieldsThatDoNotDecryptStayMarkedAndAreNeverWrittenBack) {
  createFixedMasterKey();
  ColumnMap map = Sample<Credential>::make("01HAAAAAAAAAAAAAAAAAAAAAAA").toMap();
  db().entries<Credential>().insert(map);
  // A password sealed under some other key: well-formed, but not ours.
  const std::string foreign = test_env::sealedElsewhere("other-key secret");
  db().database().exec("UPDATE credentials SET password = '" + foreign + "'");

  std::vector<Credential> all = db().entries<Credential>().getAll();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].password, "");
  EXPECT_EQ(all[0].undecryptable, std::vector<std::string>{"password"});
  EXPECT_EQ(all[0].serviceName, "GitHub") << "the other fields read as usual";

  // An edit of another field, directly and through the map an edit page holds.
  EXPECT_EQ(db().entries<Credential>().update(all[0].copyWith(EntryChanges{.title = "GitLab"})), 1);
  EXPECT_EQ(rawColumn("credentials", "password", *all[0].id), foreign);
  Credential fromPage = Credential::fromMap(all[0].copyWith(EntryChanges{.title = "Gitea"}).toMap());
  EXPECT_EQ(db().entries<Credential>().update(fromPage), 1);
  EXPECT_EQ(rawColumn("credentials", "password", *all[0].id), foreign);
  EXPECT_EQ(db().entries<Credential>().getAll()[0].serviceName, "Gitea");

  // The favourite toggle writes its flag and nothing else.
  const std::string before = rawColumn("credentials", "service_name", *all[0].id);
  CredentialProvider store;
  store.load();
  store.toggleFavorite(*all[0].id);
  EXPECT_EQ(db().database().execAndGet("SELECT is_favorite FROM credentials").getInt(), 0);
  EXPECT_EQ(rawColumn("credentials", "password", *all[0].id), foreign);
  EXPECT_EQ(rawColumn("credentials", "service_name", *all[0].id), before) << "not even encrypted anew";

  // A value typed in its place is the user's new text and is written.
  Credential typed = db().entries<Credential>().getAll()[0];
  typed.password = "new-secret";
  db().entries<Credential>().update(typed);
  EXPECT_EQ(db().entries<Credential>().getAll()[0].password, "new-secret");
  EXPECT_TRUE(db().entries<Credential>().getAll()[0].undecryptable.empty());
}

// Every road that writes a row whose fields did not all decrypt: the stored
// texts of those fields stay as they were, the other fields go on as the
// road writes them.
TEST_F(VaultSafetyTest, FieldsThatDoNotDecryptKeepTheirStoredTextOnEveryRoad) {
  const std::string cid = "01HCCCCCCCCCCCCCCCCCCCCCCC", sid = "01HSSSSSSSSSSSSSSSSSSSSSSS";
  // The vault's own export, opened again; `edit` changes its inner lists.
  auto ownFile = [&](const std::function<void(ColumnMap &)> &edit = {}) {
    auto bytes = db().transfer().exportDatabaseToBytes("master");
    EXPECT_TRUE(bytes);
    auto opened = db().transfer().importDatabaseFromBytes(*bytes, "master");
    EXPECT_TRUE(opened);
    if (edit)
      edit(opened->content);
    return std::move(*opened);
  };
  auto renamed = [&](ColumnMap &inner) { inner["credentials"][0]["service_name"] = "GitLab"; };
  auto decideAll = [](const ImportConflictResult &result, ConflictResolutionAction action) {
    ImportDecisions d;
    for (const auto &c : result.of<Credential>().conflicts)
      d.set(c, action);
    return d;
  };
  auto merge = [&](OpenedVaultFile file, std::optional<ConflictResolutionAction> action) {
    ImportMergeSequence s(db(), std::move(file));
    EXPECT_EQ(s.needsDecisions(), action.has_value());
    s.commit(action ? decideAll(s.result(), *action) : ImportDecisions());
  };
  struct Road {
    const char *name;
    std::function<void()> write;
    const char *service; // what the road leaves as the credential's service name
  };
  const Road roads[] = {
      {"favourite toggle",
       [&] {
         CredentialProvider credentials;
         credentials.load();
         credentials.toggleFavorite(cid);
         ServerProvider servers;
         servers.load();
         servers.toggleFavorite(sid);
       },
       "GitHub"},
      {"store update of the read record",
       [&] {
         CredentialProvider credentials;
         credentials.load();
         credentials.update(credentials.entries()[0].copyWith(EntryChanges{.title = "GitLab"}));
         ServerProvider servers;
         servers.load();
         servers.update(servers.entries()[0].copyWith(EntryChanges{.title = "10.0.0.8"}));
       },
       "GitLab"},
      {"re-import of its own export", [&] { merge(ownFile(), std::nullopt); }, "GitHub"},
      {"conflict, overwrite with imported",
       [&] { merge(ownFile(renamed), ConflictResolutionAction::overwriteWithImported); }, "GitLab"},
      {"conflict, keep local", [&] { merge(ownFile(renamed), ConflictResolutionAction::keepLocal); },
       "GitHub"},
      {"conflict, keep both", [&] { merge(ownFile(renamed), ConflictResolutionAction::keepBoth); }, "GitHub"},
      {"key switch to another password",
       [&] {
         OpenedVaultFile own = ownFile();
         const std::string salt = crypto::base64Encode(crypto::randomBytes(16));
         auto other =
             vault_file::openWithPassword(vault_file::build(vault_file::dump(own.content), salt,
                                                            EncryptionHelper::deriveKey("other", salt)),
                                          "other");
         ASSERT_TRUE(other);
         ImportMergeSequence s(db(), std::move(*other));
         EXPECT_TRUE(s.switchesKey());
         EXPECT_FALSE(s.needsDecisions());
         s.commit();
       },
       "GitHub"},
  };
  const std::string foreignPassword = test_env::sealedElsewhere("old secret");
  const std::string foreignDate = test_env::sealedElsewhere("2020-01-01T00:00:00", 7, 2);
  const std::string foreignNotes = test_env::sealedElsewhere("old notes", 9);
  for (const Road &road : roads) {
    SCOPED_TRACE(road.name);
    db().database().exec("DELETE FROM credentials; DELETE FROM servers; DELETE FROM tags; DELETE FROM "
                         "entity_tags");
    createFixedMasterKey();
    db().entries<Credential>().insert(Sample<Credential>::make(cid).toMap());
    db().entries<ServerAccess>().insert(Sample<ServerAccess>::make(sid).toMap());
    db().database().exec("UPDATE credentials SET password = '" + foreignPassword + "', created_at = '" +
                         foreignDate + "'");
    db().database().exec("UPDATE servers SET notes = '" + foreignNotes + "'");

    road.write();

    EXPECT_EQ(rawColumn("credentials", "password", cid), foreignPassword);
    EXPECT_EQ(rawColumn("credentials", "created_at", cid), foreignDate);
    EXPECT_EQ(rawColumn("servers", "notes", sid), foreignNotes);
    std::optional<Credential> c = db().entries<Credential>().find(cid);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->serviceName, road.service) << "the readable fields read under the key now stored";
    EXPECT_EQ(c->undecryptable, (std::vector<std::string>{"password", "created_at"}));
    EXPECT_EQ(db().entries<ServerAccess>().getAll()[0].undecryptable, std::vector<std::string>{"notes"});
  }
}

// A wrong key whose last block happens to end in valid padding gives bytes
// that are no UTF-8 text: the field does not decrypt, on every road that
// reads it (one field alone, a row's fields together, the full load).
TEST_F(VaultSafetyTest, FieldsThatDoNotDecryptIncludeBytesThatAreNotUtf8) {
  createFixedMasterKey();
  const crypto::Bytes key = *crypto::base64Decode(keys().entries.at(kDerivedKey));
  const std::string garbage = test_env::notUtf8Under(key);
  crypto::Bytes iv, plain;
  ASSERT_TRUE(crypto::base64DecodeTo(garbage.substr(0, 24), iv));
  ASSERT_TRUE(crypto::base64DecodeTo(garbage.substr(24), plain));
  crypto::Aes256CtrKey(key).apply(iv.data(), plain.data(), plain.size(), plain.data());
  ASSERT_TRUE(crypto::pkcs7Unpad(plain)) << "the padding checks out";

  EncryptionHelper helper(defaultSecureStore());
  EXPECT_EQ(helper.decryptText(garbage), "");
  EXPECT_EQ(EncryptionHelper::decryptWithKey(key, garbage), "");
  FieldDecryptor one = helper.decryptor();
  EXPECT_EQ(one.tryDecrypt(garbage), std::nullopt);
  const std::string good = helper.encryptText("readable");
  std::string outs[3];
  FieldDecryptor::Field fields[] = {{good, &outs[0]}, {garbage, &outs[1]}, {"", &outs[2]}};
  helper.decryptor().decryptEach(fields);
  EXPECT_TRUE(fields[0].ok);
  EXPECT_EQ(outs[0], "readable");
  EXPECT_FALSE(fields[1].ok);
  EXPECT_EQ(outs[1], "");
  EXPECT_TRUE(fields[2].ok);

  db().entries<Credential>().insert(Sample<Credential>::make("01HAAAAAAAAAAAAAAAAAAAAAAA").toMap());
  db().database().exec("UPDATE credentials SET password = '" + garbage + "'");
  const std::vector<Credential> all = db().entries<Credential>().getAll();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].password, "");
  EXPECT_EQ(all[0].undecryptable, std::vector<std::string>{"password"});
  const VaultLoad load = db().loadAll();
  ASSERT_EQ(load.part<Credential>().entries.size(), 1u);
  EXPECT_EQ(load.part<Credential>().entries[0].undecryptable, std::vector<std::string>{"password"});
}

TEST_F(VaultSafetyTest, AFailedFavouriteToggleRestoresTheList) {
  createMasterKey();
  db().entries<Note>().insert(Sample<Note>::make("01HBBBBBBBBBBBBBBBBBBBBBBB").toMap());
  NoteProvider store;
  store.load();
  const bool was = store.entries()[0].isFavorite;
  QSignalSpy changed(&store, &NotifyingStore::changed);
  db().database().exec("PRAGMA query_only = ON"); // every write fails now
  EXPECT_ANY_THROW(store.toggleFavorite("01HBBBBBBBBBBBBBBBBBBBBBBB"));
  db().database().exec("PRAGMA query_only = OFF");
  EXPECT_EQ(store.entries()[0].isFavorite, was);
  EXPECT_GE(changed.count(), 1) << "the screens are told the list is back";
}

// ---- other processes -------------------------------------------------------

TEST_F(VaultSafetyTest, ASecondProcessCannotOpenTheVaultWhileTheFirstRuns) {
  const QString lock = db().databasePath() + ".lock";
  db().initDatabase();
  db().closeDatabase(); // the lock is for the whole run, not for an open connection
  Child other([&](auto ready, auto wait) {
    const int fd = ::open(QFile::encodeName(lock).constData(), O_RDWR);
    const bool got = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ready();
    wait();
    return got ? 1 : 0;
  });
  other.waitReady();
  EXPECT_EQ(other.finish(), 0) << "another process must not get the lock";

  // The other way round: another process holds it; this one never opens the vault.
  QTemporaryDir second;
  const QString secondLock = second.path() + "/app_database.db.lock";
  Child holder([&](auto ready, auto wait) {
    const int fd = ::open(QFile::encodeName(secondLock).constData(), O_RDWR | O_CREAT, 0600);
    ::flock(fd, LOCK_EX);
    ready();
    wait();
    return 0;
  });
  holder.waitReady();
  db().setDirectory(second.path());
  try {
    db().initDatabase();
    ADD_FAILURE() << "opened a vault another process holds";
  } catch (const VaultError &e) {
    EXPECT_STREQ(e.what(), VaultDatabase::kVaultInUse);
  }
  EXPECT_FALSE(QFile::exists(second.path() + "/app_database.db")) << "nothing was created";
  EXPECT_EQ(holder.finish(), 0);
  EXPECT_NO_THROW(db().initDatabase()) << "once the other process has ended";
  db().setDirectory(dir_->path());
}

TEST_F(VaultSafetyTest, AWriteLockHeldByAnotherProcessIsWaitedFor) {
  createMasterKey();
  db().initDatabase();
  const std::string path = db().databasePath().toStdString();
  // The child starts with no SQLite state of ours: nothing open at the fork.
  db().closeDatabase();
  // A short import or save of its own, until this process is seen waiting.
  Child writer([&](auto ready, auto wait) {
    sqlite3 *c = nullptr;
    if (sqlite3_open(path.c_str(), &c) != SQLITE_OK)
      return 1;
    sqlite3_exec(c, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    ready();
    wait();
    sqlite3_exec(c, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(c);
    return 0;
  });
  writer.waitReady();
  std::atomic<pid_t> tid{0};
  std::atomic<bool> ended{false}, failed{false};
  std::thread insert([&] {
    tid = static_cast<pid_t>(::syscall(SYS_gettid));
    try {
      db().entries<Note>().insert(Sample<Note>::make().toMap());
    } catch (const std::exception &) {
      failed = true;
    }
    ended = true;
  });
  EXPECT_TRUE(waitUntil([&] { return ended || (tid != 0 && sleepsNow(tid)); }, "the insert met the lock"));
  EXPECT_FALSE(ended) << "the insert ended while the other process held the lock";
  EXPECT_EQ(writer.finish(), 0);
  insert.join();
  EXPECT_FALSE(failed) << "a busy vault is waited for, not failed";
  EXPECT_EQ(db().entries<Note>().getAll().size(), 1u);
}

// ---- file modes ------------------------------------------------------------

TEST_F(VaultSafetyTest, FolderAndFilesAreTheUsersAloneWhateverTheUmask) {
  const mode_t old = ::umask(0);
  // An existing folder and file as a permissive umask left them.
  QTemporaryDir base;
  const QString folder = base.path() + "/vault";
  ::mkdir(QFile::encodeName(folder).constData(), 0777);
  const QString file = folder + "/app_database.db";
  ::close(::open(QFile::encodeName(file).constData(), O_CREAT | O_RDWR, 0666));
  db().setDirectory(folder);
  createMasterKey();
  db().initDatabase();
  EXPECT_EQ(modeOf(folder), 0700);
  EXPECT_EQ(modeOf(file), 0600);

  // The journal of a running write takes the database file's mode.
  {
    SQLite::Transaction tx(db().database());
    db().entries<Note>().insert(Sample<Note>::make().toMap());
    EXPECT_EQ(modeOf(file + "-journal"), 0600);
    tx.commit();
  }
  // A new vault in a new folder.
  db().setDirectory(base.path() + "/fresh");
  QDir().mkpath(base.path() + "/fresh");
  db().createDatabase();
  EXPECT_EQ(modeOf(base.path() + "/fresh/app_database.db"), 0600);

  // The exported file, new and over an existing 0644 one.
  auto &dialogs = installFakeFileDialogs();
  const QString exported = base.path() + "/exported_data.json";
  ::close(::open(QFile::encodeName(exported).constData(), O_CREAT | O_RDWR, 0644));
  dialogs.saveAnswer = exported;
  EXPECT_TRUE(vault_file_choice::exportToChosenFile(db().transfer(), "master"));
  EXPECT_EQ(modeOf(exported), 0600);
  ::umask(old);
  db().setDirectory(dir_->path());
}

// ---- a full disk -----------------------------------------------------------

TEST_F(VaultSafetyTest, ExportOntoAFullDiskFailsAndKeepsTheFormerFile) {
  QTemporaryDir mountPoint;
  if (::mount("tmpfs", QFile::encodeName(mountPoint.path()).constData(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "a small file system cannot be mounted here (" << std::strerror(errno)
                 << "); the full-disk export is not tested";
  struct Unmount {
    QString path;
    ~Unmount() { ::umount2(QFile::encodeName(path).constData(), MNT_DETACH); }
  } unmount{mountPoint.path()};

  createMasterKey();
  for (int i = 0; i < 40; ++i)
    db().entries<Note>().insert(Note(std::nullopt, "note " + std::to_string(i), std::string(6000, 'x'), "",
                                     false, "2024-01-01T00:00:00.000", "2024-01-01T00:00:00.000", 0)
                                    .toMap());
  const QString target = mountPoint.path() + "/exported_data.json";
  {
    QFile former(target);
    ASSERT_TRUE(former.open(QIODevice::WriteOnly));
    former.write(QByteArray(20 * 1024, 'f'));
  }
  const QByteArray before = digestOf(target);
  // Fill what is left, so the new file meets a full disk part way through.
  {
    QFile filler(mountPoint.path() + "/filler");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'z');
    while (filler.size() < 150 * 1024 && filler.write(block) == block.size()) {
    }
  }
  auto &dialogs = installFakeFileDialogs();
  dialogs.saveAnswer = target;
  EXPECT_FALSE(vault_file_choice::exportToChosenFile(db().transfer(), "master"))
      << "a truncated export is no success";
  EXPECT_EQ(digestOf(target), before) << "the former file is whole";
  const QStringList left = QDir(mountPoint.path()).entryList(QDir::Files);
  EXPECT_EQ(left, (QStringList{"exported_data.json", "filler"})) << "no half-written file stays";
}

// ---- hostile vault files ---------------------------------------------------

TEST_F(VaultSafetyTest, DeepNestingAndHugeFilesAreRefusedBeforeParsing) {
  const std::string deep = std::string(120'000, '[') + std::string(120'000, ']');
  EXPECT_FALSE(vault_file::parseEnvelope(deep));
  EXPECT_FALSE(vault_file::parseEnvelope("{\"salt\":" + deep + "}"));
  EXPECT_TRUE(vault_file::nestingWithin(R"({"a":"[[[[[[[[\"[[[","b":[{}]})", 3))
      << "brackets inside texts do not count";

  // Inside an authentic file, in an id: the password is right, the file is not.
  createMasterKey();
  const std::string salt = keys().entries.at(kSaltKey);
  const crypto::Bytes key = EncryptionHelper::deriveKey("master", salt);
  const std::string inner =
      R"({"credentials":[{"id":)" + std::string(120'000, '[') + std::string(120'000, ']') + "}]}";
  const std::string file = vault_file::build(inner, salt, key);
  const auto keysBefore = keys().entries;
  EXPECT_FALSE(db().transfer().importDatabaseFromBytes(file, "master"));
  EXPECT_EQ(keys().entries, keysBefore);
  EXPECT_TRUE(
      vault_file::open(*vault_file::parseEnvelope(vault_file::build("{\"notes\":[]}", salt, key)), key))
      << "an ordinary file still opens";

  // A file larger than any vault is refused by its size, unread.
  QTemporaryDir folder;
  const QString huge = folder.path() + "/huge.json";
  {
    QFile f(huge);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(static_cast<qint64>(vault_file::kMaxFileBytes) + 1)); // sparse: no disk used
  }
  auto &dialogs = installFakeFileDialogs();
  dialogs.openAnswer = huge;
  EXPECT_FALSE(vault_file_choice::importChosenFile("master"));
  EXPECT_EQ(keys().entries, keysBefore);
}
