// The vault both benchmarks build: 2,000 entries per kind and 40 tags, with
// texts from one fixed seed so every run sees the same rows, and the timing
// helpers they share.
#pragma once

#include "core/database/vault_database.h"
#include "core/model/entry_kinds.h"
#include "core/platform/default_secure_store.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace bench {

constexpr int kPerKind = 2000;
constexpr int kTags = 40;

inline std::mt19937 rng(20240301);

inline std::string text(size_t length) {
  static const char chars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .-_@";
  std::uniform_int_distribution<size_t> pick(0, sizeof chars - 2);
  std::string s(length, ' ');
  for (char &c : s)
    c = chars[pick(rng)];
  return s;
}
inline std::string between(size_t lo, size_t hi) {
  return text(std::uniform_int_distribution<size_t>(lo, hi)(rng));
}

// Gives each entry its creation and modification dates.
using DateFn = std::function<std::string()>;

// One seeded entry of kind R; each kind of the registry has one, or the
// benchmarks do not build.
template <class R> struct Seeded;

template <> struct Seeded<Credential> {
  static ColumnMap row(bool fav, const DateFn &date) {
    return Credential(std::nullopt, between(6, 20), between(6, 16), between(12, 30), between(12, 24), "", fav,
                      date(), date(), 0)
        .toMap();
  }
};
template <> struct Seeded<DatabaseAccess> {
  static ColumnMap row(bool fav, const DateFn &date) {
    return DatabaseAccess(std::nullopt, between(10, 30), "5432", between(4, 12), between(12, 24),
                          between(4, 16), "PostgreSQL", between(0, 80), "", fav, date(), date(), 0)
        .toMap();
  }
};
template <> struct Seeded<Note> {
  static ColumnMap row(bool fav, const DateFn &date) {
    return Note(std::nullopt, between(6, 30), between(40, 600), "", fav, date(), date(), 0).toMap();
  }
};
template <> struct Seeded<ServerAccess> {
  static ColumnMap row(bool fav, const DateFn &date) {
    return ServerAccess(std::nullopt, between(8, 30), between(4, 12), between(12, 400), "22", between(3, 12),
                        between(0, 80), "", fav, date(), date(), 0)
        .toMap();
  }
};
template <> struct Seeded<Token> {
  static ColumnMap row(bool fav, const DateFn &date) {
    return Token(std::nullopt, between(6, 20), "API key", between(32, 64), "2025-01-01T00:00:00.000",
                 between(0, 80), "", fav, date(), date(), 0)
        .toMap();
  }
};

// An entry's id and entity type, for its tag links.
using SeededEntry = std::pair<std::string, const char *>;

// Inserts one entry of each kind, in the kinds' order; `entries`, if given,
// gets their ids.
inline void insertOneOfEach(VaultDatabase &db, bool fav, const DateFn &date,
                            std::vector<SeededEntry> *entries) {
  forEachEntryKind([&]<class R>() {
    ColumnMap row = Seeded<R>::row(fav, date);
    db.entries<R>().insert(row);
    if (entries)
      entries->emplace_back(row["id"], R::info().entityType);
  });
}

// Inserts the tags and returns their ids.
inline std::vector<std::string> insertTags(VaultDatabase &db) {
  for (int i = 0; i < kTags; ++i)
    db.tags().insertTag("tag-" + std::to_string(i) + "-" + text(6));
  std::vector<std::string> tagIds;
  for (const ColumnMap &t : db.tags().getAllTags())
    tagIds.push_back(t["id"]);
  return tagIds;
}

// Two tags for each entry, spread so the groups overlap.
inline void linkTags(VaultDatabase &db, const std::vector<SeededEntry> &entries,
                     const std::vector<std::string> &tagIds) {
  for (size_t i = 0; i < entries.size(); ++i) {
    db.tags().addTagToEntity(entries[i].first, tagIds[i % kTags], entries[i].second);
    db.tags().addTagToEntity(entries[i].first, tagIds[(i * 7 + 3) % kTags], entries[i].second);
  }
}

inline double ms(const std::function<void()> &fn) {
  auto a = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A vault of `perKind` entries per kind in one transaction, two tags each,
// all under the master password below; `entries`, if given, gets their ids.
inline const std::string kMasterPassword = "bench master password";
inline void seedVault(VaultDatabase &db, int perKind, const DateFn &date, int favoriteEvery = 10,
                      std::vector<SeededEntry> *entries = nullptr) {
  EncryptionHelper(defaultSecureStore()).storeMasterPassword(kMasterPassword);
  const std::vector<std::string> tagIds = insertTags(db);
  std::vector<SeededEntry> own;
  std::vector<SeededEntry> &seeded = entries ? *entries : own;
  db.database().exec("BEGIN");
  for (int i = 0; i < perKind; ++i)
    insertOneOfEach(db, favoriteEvery > 0 && i % favoriteEvery == 0, date, &seeded);
  linkTags(db, seeded, tagIds);
  db.database().exec("COMMIT");
}

// Runs this program again as a fresh process with `args` and gives the
// figures it prints (in ms, separated by spaces). The child finds the keys in
// QUORV_BENCH_SALT and QUORV_BENCH_KEY.
inline std::vector<double> freshProcessFigures(const QStringList &args, const std::string &salt,
                                               const std::string &key) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QUORV_BENCH_SALT", QString::fromStdString(salt));
  env.insert("QUORV_BENCH_KEY", QString::fromStdString(key));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(), args);
  if (!child.waitForFinished(600000) || child.exitCode() != 0) {
    std::fprintf(stderr, "child %s failed\n", qPrintable(args.join(' ')));
    std::exit(1);
  }
  std::vector<double> out;
  for (const QByteArray &f : child.readAllStandardOutput().trimmed().split(' '))
    out.push_back(f.toDouble());
  return out;
}

// The same for a child that prints one figure.
inline double inFreshProcess(const QStringList &args, const std::string &salt, const std::string &key) {
  return freshProcessFigures(args, salt, key).front();
}

// In the child: the keys its parent handed over, in an in-memory key store.
template <class Store> void takeHandedKeys(Store &store) {
  store.entries["SALT_FOR_PASSWORD"] = std::getenv("QUORV_BENCH_SALT");
  store.entries["MASTER_PASSWORD_DERIVED"] = std::getenv("QUORV_BENCH_KEY");
}

// What a full load reads, without decryption, maps or records: each kind's
// rows, the tag rows and every link once. Gives the rows and bytes seen.
inline size_t plainScan(SQLite::Database &db, bool entriesOnly = false) {
  size_t rows = 0, bytes = 0;
  auto scan = [&](SQLite::Statement &q) {
    std::vector<std::string> row(static_cast<size_t>(q.getColumnCount()));
    while (q.executeStep()) {
      for (int i = 0; i < q.getColumnCount(); ++i) {
        SQLite::Column c = q.getColumn(i);
        row[size_t(i)].assign(c.getText(), static_cast<size_t>(c.getBytes()));
        bytes += row[size_t(i)].size();
      }
      ++rows;
    }
  };
  for (EntryKind k : kAllKinds) {
    const KindInfo &info = kindInfo(k);
    std::string sql = "SELECT ";
    for (size_t i = 0; i < info.columns.size(); ++i)
      sql += (i ? ", " : "") + std::string(info.columns[i].name);
    SQLite::Statement q(db, sql + " FROM " + info.table);
    scan(q);
  }
  if (!entriesOnly) {
    SQLite::Statement tags(db, "SELECT id, name FROM tags");
    scan(tags);
    SQLite::Statement links(db, "SELECT entity_id, tag_id, entity_type FROM entity_tags ORDER BY rowid");
    scan(links);
  }
  return rows + bytes;
}

inline volatile size_t coldSink;

// A fresh process opens the vault in `dir` and prints how long its first full
// load (or the plain scan) takes.
inline int coldRun(const std::string &what, const QString &dir) {
  auto backend = std::make_unique<MemorySecureStore>();
  takeHandedKeys(*backend);
  setDefaultSecureStoreBackend(std::move(backend));
  VaultDatabase &db = VaultDatabase::instance();
  db.setDirectory(dir);
  db.initDatabase();
  size_t n = 0;
  const double t = ms([&] {
    if (what == "load") {
      VaultLoad load = db.loadAll();
      n = load.part<Credential>().entries.size() + load.part<DatabaseAccess>().entries.size() +
          load.part<Note>().entries.size() + load.part<ServerAccess>().entries.size() +
          load.part<Token>().entries.size();
    } else {
      n = plainScan(db.database());
    }
  });
  coldSink = n;
  std::printf("%.3f\n", t);
  return 0;
}

} // namespace bench
