// After the lock no decrypted entry text may be left in the process's memory,
// neither in live objects nor in memory that was freed. A child process
// loads a vault through the stores, imports a vault file, loads again and
// locks; the test then reads the child's whole writable memory
// (/proc/<pid>/mem) for texts that only decryption can have put there.
#include "core/crypto/crypto.h"
#include "core/database/vault_database.h"
#include "support/memory_scan.h"
#include "support/test_env.h"

#include <QFile>
#include <QString>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

using memory_scan::Hit;
using memory_scan::Needle;

class LockMemory : public VaultFixture {};

TEST_F(LockMemory, NoDecryptedTextIsLeftAfterTheLock) {
  createMasterKey("master");
  VaultDatabase &db = VaultDatabase::instance();
  QTemporaryDir vault; // the child's; this process lets go of it before the child starts
  ASSERT_TRUE(vault.isValid());
  db.setDirectory(vault.path());
  db.createDatabase(); // the child's vault

  // Short texts live inside the string object, long ones on the heap; the
  // note's line break and accented letter take the JSON reader's escape and
  // UTF-8 paths. Each random token is looked for on its own, so a fragment
  // left by a growing buffer is found too.
  std::vector<Needle> needles;
  auto secret = [&](const std::string &what, const char *prefix, size_t bytes) {
    needles.push_back({what, memory_scan::randomToken(prefix, bytes)});
    return needles.back().text;
  };
  struct Place {
    const char *name;
    bool inFile; // only in the imported file, not in the vault before
  };
  for (const Place place : {Place{"vault", false}, Place{"file", true}}) {
    const std::string p = place.name;
    const std::string shortPassword = secret(p + " short password", "Pw", 6);
    const std::string longPassword = secret(p + " long password", "Password-", 16);
    const std::string user = secret(p + " user name", "u", 5);
    const std::string noteHead = secret(p + " note text", "Note-", 10);
    const std::string noteTail = secret(p + " note text's end", "clave-", 10);
    const std::string dbPassword = secret(p + " database password", "db", 6);
    const std::string serverKey = secret(p + " server key", "ssh-ed25519 ", 24);
    const std::string tokenValue = secret(p + " token", "tok", 20);
    const std::string id = place.inFile ? "f" : "v";
    SQLite::Transaction tx(db.database());
    db.entries<Credential>().insert(ColumnMap{{"id", id + "c1"},
                                              {"service_name", "Mail " + p},
                                              {"username", user},
                                              {"email", "ana@example.org"},
                                              {"password", shortPassword},
                                              {"created_at", "2024-01-01T00:00:00.000"},
                                              {"modified_at", "2024-01-01T00:00:00.000"}});
    db.entries<Credential>().insert(ColumnMap{{"id", id + "c2"},
                                              {"service_name", "Bank " + p},
                                              {"username", "ana"},
                                              {"email", "ana@example.org"},
                                              {"password", longPassword}});
    db.entries<Note>().insert(
        ColumnMap{{"id", id + "n1"},
                  {"title", "Wifi " + p},
                  {"content", noteHead + "\nl\xC3\xADnea dos \xC3\xB1 \"" + noteTail + "\""},
                  {"created_at", "2024-01-01T00:00:00.000"},
                  {"modified_at", "2024-01-01T00:00:00.000"}});
    db.entries<DatabaseAccess>().insert(ColumnMap{{"id", id + "d1"},
                                                  {"host", "db.example.org"},
                                                  {"port", "5432"},
                                                  {"username", "postgres"},
                                                  {"password", dbPassword},
                                                  {"db_name", "orders " + p},
                                                  {"db_type", "PostgreSQL"},
                                                  {"created_at", "2024-01-01T00:00:00.000"},
                                                  {"modified_at", "2024-01-01T00:00:00.000"}});
    db.entries<ServerAccess>().insert(ColumnMap{{"id", id + "s1"},
                                                {"host", "10.0.0.7"},
                                                {"username", "root"},
                                                {"password_or_key", serverKey},
                                                {"port", "22"},
                                                {"provider", "Hetzner " + p},
                                                {"created_at", "2024-01-01T00:00:00.000"},
                                                {"modified_at", "2024-01-01T00:00:00.000"}});
    db.entries<Token>().insert(ColumnMap{{"id", id + "t1"},
                                         {"service_name", "CI " + p},
                                         {"key_type", "API"},
                                         {"token_value", tokenValue},
                                         {"created_at", "2024-01-01T00:00:00.000"},
                                         {"modified_at", "2024-01-01T00:00:00.000"}});
    if (!place.inFile) // a vault of some size: the loads and the file take their large-vault paths
      for (int i = 0; i < 3000; ++i)
        db.entries<Note>().insert(ColumnMap{{"title", "filler " + std::to_string(i)},
                                            {"content", std::string(400, 'x')},
                                            {"created_at", "2024-01-01T00:00:00.000"},
                                            {"modified_at", "2024-01-01T00:00:00.000"}});
    tx.commit();
  }
  // The file holds both sets; the vault keeps only its own.
  const auto bytes = db.transfer().exportDatabaseToBytes("master");
  ASSERT_TRUE(bytes);
  const QString file = dir_->filePath("export.json");
  {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(bytes->data(), qint64(bytes->size())), qint64(bytes->size()));
  }
  for (const char *table : {"credentials", "notes", "databases", "servers", "tokens"})
    db.database().exec(std::string("DELETE FROM ") + table + " WHERE id LIKE 'f%'");
  const std::string salt = keys().entries[kSaltKey];
  const std::string key = keys().entries[kDerivedKey];
  db.setDirectory(dir_->path());

  // The child's key store still holds the salt: a control that the scan sees its memory.
  std::vector<Needle> all = needles;
  all.push_back({"control", salt});
  memory_scan::ChildScan run = memory_scan::runAndScan(
      {QUORV_LOCK_CHILD, vault.path().toStdString(), salt, key, file.toStdString(), "master"}, "locked", all);
  bool saltSeen = false;
  std::erase_if(run.hits, [&](const Hit &h) {
    if (h.what != "control")
      return false;
    saltSeen = true;
    return true;
  });
  const std::string &said = run.said;
  const int status = run.status;
  const size_t readable = run.readable;
  const std::vector<Hit> &hits = run.hits;

  ASSERT_NE(said.find("loaded 4 3002\n"), std::string::npos) << "the child said: " << said;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  if (readable == 0)
    GTEST_SKIP() << "this system does not let a parent read its child's memory";
  // The scan sees the child's memory: the salt it was given is there.
  ASSERT_TRUE(saltSeen) << readable << " bytes read";
  for (const Hit &h : hits)
    ADD_FAILURE() << h.what << " (" << h.encoding << ") in " << h.mapping;
}

} // namespace
