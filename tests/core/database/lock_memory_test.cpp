// After the lock no decrypted entry text may be left in the process's memory,
// neither in live objects nor in memory that was freed. A child process
// loads a vault through the stores, imports a vault file, loads again and
// locks; the test then reads the child's whole writable memory
// (/proc/<pid>/mem) for texts that only decryption can have put there.
#include "core/crypto/crypto.h"
#include "core/database/vault_database.h"
#include "support/test_env.h"

#include <QFile>
#include <QString>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

std::string token(const char *prefix, size_t bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = prefix;
  for (unsigned char b : crypto::randomBytes(bytes)) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

// A text to look for, and where it came from.
struct Needle {
  std::string what;
  std::string text;
};

// Where a needle was found: the mapping's line in /proc/<pid>/maps.
struct Hit {
  std::string what;
  std::string encoding;
  std::string mapping;
};

// Every readable mapping that a program can write to, or that has no file
// behind it: code and read-only data of libraries cannot hold what it made.
std::vector<std::pair<std::pair<uint64_t, uint64_t>, std::string>> scannedMappings(pid_t pid) {
  std::vector<std::pair<std::pair<uint64_t, uint64_t>, std::string>> out;
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);) {
    std::istringstream in(line);
    std::string range, perms, offset, dev, inode, path;
    in >> range >> perms >> offset >> dev >> inode;
    std::getline(in >> std::ws, path);
    if (perms.size() < 2 || perms[0] != 'r' || path == "[vvar]" || path == "[vsyscall]")
      continue;
    if (perms[1] != 'w' && !path.empty() && path[0] != '[')
      continue;
    const auto dash = range.find('-');
    const uint64_t from = std::stoull(range.substr(0, dash), nullptr, 16);
    const uint64_t to = std::stoull(range.substr(dash + 1), nullptr, 16);
    // Larger than anything the child fills: a reservation of address space
    // (a sanitizer's shadow). Reading it would only make the kernel build
    // page tables for terabytes of zeros.
    if (to - from > (uint64_t{64} << 30))
      continue;
    out.push_back({{from, to}, line});
  }
  return out;
}

// Each needle in UTF-8 (std::string) and UTF-16 (QString) anywhere in the
// child's scanned memory. `readable` counts the bytes read.
std::vector<Hit> scan(pid_t pid, const std::vector<Needle> &needles, size_t &readable) {
  std::vector<std::pair<std::string, std::string>> forms; // encoding, bytes
  std::vector<std::string> whats;
  size_t longest = 0;
  for (const Needle &n : needles) {
    const QString q = QString::fromStdString(n.text);
    const std::string utf16(reinterpret_cast<const char *>(q.utf16()), size_t(q.size()) * 2);
    forms.push_back({"UTF-8", n.text});
    forms.push_back({"UTF-16", utf16});
    whats.push_back(n.what);
    whats.push_back(n.what);
    longest = std::max(longest, utf16.size());
  }
  std::vector<Hit> hits;
  readable = 0;
  const int fd = ::open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY);
  if (fd < 0)
    return hits;
  constexpr size_t kChunk = size_t{1} << 20;
  std::vector<char> buf(kChunk + longest);
  for (const auto &[range, line] : scannedMappings(pid)) {
    size_t kept = 0; // the end of the last chunk, for needles across chunks
    for (uint64_t at = range.first; at < range.second;) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk, range.second - at));
      const ssize_t got = pread(fd, buf.data() + kept, want, static_cast<off_t>(at));
      if (got <= 0)
        break; // unreadable (guard pages and the like)
      readable += static_cast<size_t>(got);
      const size_t size = kept + static_cast<size_t>(got);
      for (size_t i = 0; i < forms.size(); ++i)
        if (memmem(buf.data(), size, forms[i].second.data(), forms[i].second.size()))
          hits.push_back({whats[i], forms[i].first, line});
      kept = std::min(size, longest);
      std::memmove(buf.data(), buf.data() + size - kept, kept);
      at += static_cast<uint64_t>(got);
    }
  }
  ::close(fd);
  return hits;
}

class LockMemory : public VaultFixture {};

TEST_F(LockMemory, NoDecryptedTextIsLeftAfterTheLock) {
  createMasterKey("master");
  VaultDatabase &db = VaultDatabase::instance();
  QTemporaryDir vault; // the child's; this process lets go of it before the child starts
  ASSERT_TRUE(vault.isValid());
  db.setDirectory(vault.path());

  // Short texts live inside the string object, long ones on the heap; the
  // note's line break and accented letter take the JSON reader's escape and
  // UTF-8 paths. Each random token is looked for on its own, so a fragment
  // left by a growing buffer is found too.
  std::vector<Needle> needles;
  auto secret = [&](const std::string &what, const char *prefix, size_t bytes) {
    needles.push_back({what, token(prefix, bytes)});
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

  // The child, with a pipe each way.
  int toChild[2], fromChild[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(fromChild), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
  for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
    posix_spawn_file_actions_addclose(&actions, fd);
  const std::string folder = vault.path().toStdString(), path = file.toStdString();
  std::vector<std::string> args = {QUORV_LOCK_CHILD, folder, salt, key, path, "master"};
  std::vector<char *> argv;
  for (auto &a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, QUORV_LOCK_CHILD, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(toChild[0]);
  ::close(fromChild[1]);
  std::string said;
  char c;
  while (said.find("locked\n") == std::string::npos && ::read(fromChild[0], &c, 1) == 1)
    said += c;
  ::close(fromChild[0]);

  std::vector<Hit> hits;
  size_t readable = 0;
  bool saltSeen = false;
  if (said.find("locked\n") != std::string::npos) {
    std::vector<Needle> all = needles;
    all.push_back({"control", salt}); // the child's key store holds it still
    hits = scan(pid, all, readable);
    std::erase_if(hits, [&](const Hit &h) {
      if (h.what != "control")
        return false;
      saltSeen = true;
      return true;
    });
  }
  // A child that has ended already must not end this process with SIGPIPE.
  const auto oldPipe = std::signal(SIGPIPE, SIG_IGN);
  if (::write(toChild[1], "\n", 1) != 1)
    kill(pid, SIGKILL);
  ::close(toChild[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  std::signal(SIGPIPE, oldPipe);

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
