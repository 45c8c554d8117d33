/*
 * Re-encrypts the vault's rows under a new master key and ties storing that key to the import's
 * SQLite transaction. markPending writes a marker row holding a random token inside that
 * transaction, and puts a pending entry (token, salt, base64 key) in the key store. At the next
 * open, finishPending compares the two. A matching token means the transaction committed, so the
 * salt and key are stored. Otherwise the pending entry is dropped and the old key stays. The
 * marker table is dropped afterwards in both cases.
 */
#include "core/database/key_switch.h"

#include "core/database/vault_database.h"
#include "core/model/entry_model.h"

namespace {

// Marks, inside the import's own transaction, which pending switch it
// belongs to: the row exists exactly when that transaction committed.
constexpr const char *kMarkerTable = "key_switch";

// Gives 32 lowercase hex characters, high nibble first, so a byte 0xA3 becomes "a3".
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

// Nullopt when the table is missing or holds no row; only the first row is read.
std::optional<std::string> markerToken(SQLite::Database &db) {
  if (!markerTableExists(db))
    return std::nullopt;
  SQLite::Statement q(db, std::string("SELECT token FROM ") + kMarkerTable);
  if (!q.executeStep())
    return std::nullopt;
  return q.getColumn(0).getString();
}

} // namespace

// True when either stored value is absent, the salt differs, or the stored key does not match
// `key`.
bool KeySwitch::switchesTo(const std::string &salt, const crypto::Bytes &key) {
  const auto storedSalt = keys_.read(kSaltKey);
  const auto stored = keys_.read(kDerivedKey);
  return !storedSalt || !stored || *storedSalt != salt || !EncryptionHelper::isStoredKey(key, stored);
}

std::optional<std::string> KeySwitch::storedKey() {
  return keys_.read(kDerivedKey);
}

std::string KeySwitch::markPending(const std::string &salt, const crypto::Bytes &key) {
  SQLite::Database &db = db_.database();
  std::string token = hexToken();
  db.exec(std::string("CREATE TABLE IF NOT EXISTS ") + kMarkerTable + " (token TEXT NOT NULL)");
  // Clears any earlier token so the table holds exactly this switch's row.
  db.exec(std::string("DELETE FROM ") + kMarkerTable);
  SQLite::Statement mark(db, std::string("INSERT INTO ") + kMarkerTable + " (token) VALUES (?)");
  mark.bind(1, token);
  mark.exec();
  ColumnMap pending = {{"token", token}, {"salt", salt}, {"key", crypto::base64Encode(key)}};
  // This write is outside SQLite, so a rollback removes the marker row but leaves this entry;
  // finishPending then finds no matching token and discards it.
  keys_.write(kPendingKeySwitch, pending.dump());
  return token;
}

std::optional<std::string> KeySwitch::markerToken() {
  return ::markerToken(db_.database());
}

void KeySwitch::dropPending() {
  keys_.remove(kPendingKeySwitch);
}

void KeySwitch::finishPending() {
  SQLite::Database &db = db_.database();
  const auto pending = keys_.read(kPendingKeySwitch);
  const auto marker = ::markerToken(db);
  if (pending) {
    // A pending entry with any field that is not a string is treated like an uncommitted one and
    // removed.
    ColumnMap p = ColumnMap::parse(*pending, nullptr, false);
    const bool wellFormed = p.is_object() && p.value("token", ColumnMap()).is_string() &&
                            p.value("salt", ColumnMap()).is_string() &&
                            p.value("key", ColumnMap()).is_string();
    if (wellFormed && marker && *marker == p["token"].get<std::string>()) {
      // The import committed: its key becomes the vault's. The plain copy
      // would hand over the old password.
      keys_.write(kSaltKey, p["salt"].get<std::string>());
      keys_.write(kDerivedKey, p["key"].get<std::string>());
      keys_.remove(kPlainKey);
    }
    // Otherwise the import never committed: the old key stays.
    keys_.remove(kPendingKeySwitch);
  } else if (marker) {
    // The keys were stored and the pending entry removed; only the plain
    // copy and the marker may be left.
    keys_.remove(kPlainKey);
  }
  // Dropped in every case so the next markPending starts from an empty table.
  if (markerTableExists(db))
    db.exec(std::string("DROP TABLE ") + kMarkerTable);
}

void KeySwitch::reencryptRows(const crypto::Bytes &oldKey, const crypto::Bytes &key) {
  SQLite::Database &db = db_.database();
  FieldDecryptor under(keys_, oldKey);
  FieldEncryptor seal(key);
  for (EntryKind kind : kAllKinds) {
    const KindInfo &info = kindInfo(kind);
    std::vector<std::string> columns;
    for (const auto &c : info.columns)
      if (c.cipher != Cipher::Plain)
        columns.push_back(c.name);
    // With cipher columns a and b this builds "UPDATE t SET a = IFNULL(?, a), b = IFNULL(?, b)
    // WHERE rowid = ?", with rowid bound at index 3.
    std::string select = "SELECT rowid";
    std::string update = std::string("UPDATE ") + info.table + " SET ";
    for (size_t i = 0; i < columns.size(); ++i) {
      select += ", " + columns[i];
      // A NULL parameter keeps the stored value.
      update += (i ? ", " : "") + columns[i] + " = IFNULL(?, " + columns[i] + ")";
    }
    select += std::string(" FROM ") + info.table;
    update += " WHERE rowid = ?";

    struct Row {
      int64_t rowid;
      std::vector<std::optional<std::string>> values; // nothing: leave as stored
    };
    // All rows are gathered before any update, so the select has finished before its table is
    // written.
    std::vector<Row> rows;
    SQLite::Statement query(db, select);
    while (query.executeStep()) {
      Row row{query.getColumn(0).getInt64(), {}};
      bool changed = false;
      for (size_t i = 0; i < columns.size(); ++i) {
        SQLite::Column col = query.getColumn(static_cast<int>(i + 1));
        std::optional<std::string> value;
        // NULL and non-text values keep a null slot and are left as stored.
        if (col.isText()) {
          // A value that does not decrypt under the old key stays as it is.
          if (auto plain = under.tryDecrypt(col.getString())) {
            value = seal.encrypt(*plain);
            changed = true;
          }
        }
        row.values.push_back(std::move(value));
      }
      // A row where no column decrypted is not written at all.
      if (changed)
        rows.push_back(std::move(row));
    }

    SQLite::Statement write(db, update);
    for (const Row &row : rows) {
      // Reset and cleared per row, so a slot left unbound binds NULL and keeps the stored value.
      write.reset();
      write.clearBindings();
      for (size_t i = 0; i < columns.size(); ++i) {
        const int index = static_cast<int>(i + 1);
        if (row.values[i])
          write.bind(index, *row.values[i]);
        else
          write.bind(index);
      }
      write.bind(static_cast<int>(columns.size() + 1), row.rowid);
      write.exec();
    }
  }
}
