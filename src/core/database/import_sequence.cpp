#include "core/database/import_sequence.h"

#include "core/database/credentials_db_helper.h"
#include "core/model/entry_kinds.h"
#include "core/database/vault_preload.h"
#include "core/platform/heap_pages.h"
#include "core/crypto/errors.h"

#include <openssl/crypto.h>

#include <exception>
#include <system_error>
#include <thread>

namespace {

// Marks, inside the import's own transaction, which pending switch it
// belongs to: the row exists exactly when that transaction committed.
constexpr const char *kMarkerTable = "key_switch";

template <class R> std::vector<R> entriesOf(const ColumnMap &content) {
  std::vector<R> out;
  auto it = content.find(R::info().fileList);
  if (it == content.end() || it->is_null())
    return out;
  if (!it->is_array())
    throw ConversionError(std::string("The file's \"") + R::info().fileList + "\" is not a list.");
  out.reserve(it->size());
  for (const ColumnMap &element : *it) {
    if (!element.is_object())
      throw ConversionError(std::string("An element of \"") + R::info().fileList + "\" is not a map.");
    out.push_back(R::fromMap(element));
  }
  return out;
}

std::vector<const ColumnMap *> rowsOf(const ColumnMap &content, const char *list) {
  std::vector<const ColumnMap *> out;
  auto it = content.find(list);
  if (it == content.end() || it->is_null())
    return out;
  if (!it->is_array())
    throw ConversionError(std::string("The file's \"") + list + "\" is not a list.");
  for (const ColumnMap &element : *it) {
    if (!element.is_object())
      throw ConversionError(std::string("An element of \"") + list + "\" is not a map.");
    out.push_back(&element);
  }
  return out;
}

std::string hexToken() {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : crypto::randomBytes(16)) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

bool markerTableExists(SQLite::Database &db) {
  SQLite::Statement q(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
  q.bind(1, kMarkerTable);
  return q.executeStep();
}

std::optional<std::string> markerToken(SQLite::Database &db) {
  if (!markerTableExists(db))
    return std::nullopt;
  SQLite::Statement q(db, std::string("SELECT token FROM ") + kMarkerTable);
  if (!q.executeStep())
    return std::nullopt;
  return q.getColumn(0).getString();
}

// Whether writing the file's tags would leave the table as it stands: when
// its rows, in their order, end with exactly the file's tags in the file's
// order, each written again would only be deleted and put back at the end,
// one after the other, into the very same order, and no link would move.
bool tagsStandAsInFile(SQLite::Database &db, const std::vector<const ColumnMap *> &tags) {
  std::vector<std::pair<std::string, std::string>> stored;
  SQLite::Statement q(db, "SELECT id, name FROM tags ORDER BY rowid");
  while (q.executeStep()) {
    if (!q.getColumn(0).isText() || !q.getColumn(1).isText())
      return false;
    stored.emplace_back(q.getColumn(0).getString(), q.getColumn(1).getString());
  }
  if (stored.size() < tags.size())
    return false;
  const size_t from = stored.size() - tags.size();
  for (size_t i = 0; i < tags.size(); ++i) {
    const ColumnMap &row = *tags[i];
    auto id = row.find("id");
    auto name = row.find("name");
    if (id == row.end() || name == row.end() || !id->is_string() || !name->is_string() ||
        id->get_ref<const std::string &>() != stored[from + i].first ||
        name->get_ref<const std::string &>() != stored[from + i].second)
      return false;
  }
  return true;
}

// Clears the key override when the commit ends, however it ends, unless told
// to keep it.
struct OverrideGuard {
  EncryptionHelper &helper;
  bool keep = false;
  ~OverrideGuard() {
    if (!keep)
      helper.clearKeyOverride();
  }
};

} // namespace

ImportMergeSequence::ImportMergeSequence(DBHelper &db, OpenedVaultFile file, Mode mode,
                                         VaultPreload *localRead)
    : db_(db), file_(std::move(file)), mode_(mode) {
  if (!file_.content.is_object())
    throw ConversionError("The file's content is not a map.");
  // The file's lists are converted on a second thread while this one reads
  // the local entries, or, when they are read already, on both threads. The
  // file's errors come first, in the order of its lists.
  std::exception_ptr firstError, restError, loadError;
  auto convertFirst = [&] {
    try {
      credentials_ = entriesOf<Credential>(file_.content);
      databases_ = entriesOf<DatabaseAccess>(file_.content);
      notes_ = entriesOf<Note>(file_.content);
    } catch (...) {
      firstError = std::current_exception();
    }
  };
  auto convertRest = [&] {
    try {
      tokens_ = entriesOf<Token>(file_.content);
      servers_ = entriesOf<ServerAccess>(file_.content);
      // Checked now, not after the user has decided every difference.
      tags_ = rowsOf(file_.content, "tags");
      links_ = rowsOf(file_.content, "entity_tags");
    } catch (...) {
      restError = std::current_exception();
    }
  };
  const bool readHere = mode_ != Mode::ReplaceLocal && !localRead;
  auto beside = [&] {
    convertFirst();
    if (readHere)
      convertRest();
    markHeapOfThisThread();
  };
  std::thread worker;
  try {
    worker = std::thread(beside);
  } catch (const std::system_error &) {
    beside();
  }
  VaultLoad local;
  try {
    if (readHere) {
      local = db_.loadAll();
    } else if (mode_ != Mode::ReplaceLocal) {
      localRead->wait();
      local = localRead->take();
    }
  } catch (...) {
    loadError = std::current_exception();
  }
  if (!readHere)
    convertRest();
  if (worker.joinable())
    worker.join();
  for (const std::exception_ptr &error : {firstError, restError, loadError})
    if (error)
      std::rethrow_exception(error);
  result_ = DBHelper::detectConflicts(local, credentials_, databases_, notes_, servers_, tokens_);
}

bool ImportMergeSequence::switchesKey() const {
  const auto salt = db_.secureStorage.read(kSaltKey);
  const auto key = db_.secureStorage.read(kDerivedKey);
  return !salt || !key || *salt != file_.salt ||
         !crypto::constantTimeEquals(*key, crypto::base64Encode(file_.key));
}

void ImportMergeSequence::writeEntries(const ImportDecisions &decisions, SQLite::Transaction &tx) {
  // Nothing differs: every file entry has a local row of its id holding the
  // same values, and every local entry is in the file. No row is written:
  // finding that out again row by row would cost as much as a load.
  if (needsDecisions())
    db_.applyImportDecisions(result_, decisions, credentials_, databases_, notes_, servers_, tokens_, &tx);
}

void ImportMergeSequence::commit(const ImportDecisions &decisions) {
  if (committed_)
    throw std::logic_error("An import is committed once.");
  committed_ = true;

  SecureStore &store = db_.secureStorage;
  SQLite::Database &db = db_.database();
  // A switch an earlier run left half-done is settled before this one starts.
  db_.finishPendingKeySwitch();

  const std::optional<std::string> oldKeyText = store.read(kDerivedKey);
  const bool switching = switchesKey();
  std::optional<crypto::Bytes> oldKey;
  if (switching && oldKeyText)
    oldKey = crypto::base64Decode(*oldKeyText);

  // Every write below encrypts under the file's key; the stored key changes
  // only once the transaction has committed.
  db_.encryptionHelper.setKeyOverride(file_.key);
  OverrideGuard guard{db_.encryptionHelper};
  // A whole vault rewritten in one transaction outgrows the default page
  // cache, which then spills to the file with a journal sync each time.
  const int cacheSize = db.execAndGet("PRAGMA cache_size").getInt();
  db.exec("PRAGMA cache_size = -262144");
  struct CacheGuard {
    SQLite::Database &db;
    int size;
    ~CacheGuard() {
      try {
        db.exec("PRAGMA cache_size = " + std::to_string(size));
      } catch (...) {
      }
    }
  } cacheGuard{db, cacheSize};
  std::string token;
  bool pendingWritten = false;
  try {
    EncryptionHelper::WriteBatch batch(db_.encryptionHelper);
    SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
    if (mode_ == Mode::ReplaceLocal) {
      for (const char *table :
           {"entity_tags", "tags", "credentials", "notes", "tokens", "servers", "databases"})
        db.exec(std::string("DELETE FROM ") + table);
    } else if (oldKey && oldKey->size() == 32) {
      db_.reencryptRows(*oldKey, file_.key);
    }
    writeEntries(decisions, tx);
    if (!tagsStandAsInFile(db, tags_))
      for (const ColumnMap *row : tags_)
        db_.insertTagFromMap(*row);
    db_.insertEntityTagsFromMaps(links_);

    if (switching) {
      token = hexToken();
      db.exec(std::string("CREATE TABLE IF NOT EXISTS ") + kMarkerTable + " (token TEXT NOT NULL)");
      db.exec(std::string("DELETE FROM ") + kMarkerTable);
      SQLite::Statement mark(db, std::string("INSERT INTO ") + kMarkerTable + " (token) VALUES (?)");
      mark.bind(1, token);
      mark.exec();
      ColumnMap pending = {{"token", token}, {"salt", file_.salt}, {"key", crypto::base64Encode(file_.key)}};
      store.write(kPendingKeySwitch, pending.dump());
      pendingWritten = true;
    }
    tx.commit();
  } catch (...) {
    // The transaction has been rolled back, unless COMMIT failed after the
    // file took it: the marker tells which.
    bool tookIt = false;
    if (pendingWritten) {
      try {
        tookIt = markerToken(db) == token;
      } catch (...) {
      }
    }
    if (!tookIt) {
      if (pendingWritten) {
        try {
          store.remove(kPendingKeySwitch);
        } catch (...) { // start-up removes it: no marker matches
        }
      }
      throw;
    }
  }

  if (!switching)
    return;
  try {
    db_.finishPendingKeySwitch();
  } catch (...) {
    // The rows are under the new key but the key store did not take it yet:
    // this session keeps reading under it, and the next start finishes.
    guard.keep = true;
    throw VaultError("The imported key could not be stored; it is stored at the next start.");
  }
}

void DBHelper::finishPendingKeySwitch() {
  SQLite::Database &db = database();
  const auto pending = secureStorage.read(kPendingKeySwitch);
  const auto marker = markerToken(db);
  if (pending) {
    ColumnMap p = ColumnMap::parse(*pending, nullptr, false);
    const bool wellFormed = p.is_object() && p.value("token", ColumnMap()).is_string() &&
                            p.value("salt", ColumnMap()).is_string() &&
                            p.value("key", ColumnMap()).is_string();
    if (wellFormed && marker && *marker == p["token"].get<std::string>()) {
      // The import committed: its key becomes the vault's. The plain copy
      // would hand over the old password.
      secureStorage.write(kSaltKey, p["salt"].get<std::string>());
      secureStorage.write(kDerivedKey, p["key"].get<std::string>());
      secureStorage.remove(kPlainKey);
    }
    // Otherwise the import never committed: the old key stays.
    secureStorage.remove(kPendingKeySwitch);
  } else if (marker) {
    // The keys were stored and the pending entry removed; only the plain
    // copy and the marker may be left.
    secureStorage.remove(kPlainKey);
  }
  if (markerTableExists(db))
    db.exec(std::string("DROP TABLE ") + kMarkerTable);
}
