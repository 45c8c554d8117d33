// The vault file as the DBHelper reads and writes it: export, import, and
// the master-key switch an import makes.
#include "database/credentials_db_helper.h"
#include "database/entry_kinds.h"
#include "database/vault_file.h"
#include "platform/file_dialogs.h"

#include <QFile>
#include <QSaveFile>

namespace {

// Puts back the salt and key that were stored before a switch; a value that
// was absent is deleted again. Best effort: the caller reports the failure
// that made it necessary.
void restoreKeys(SecureStore &store, const std::optional<std::string> &salt,
                 const std::optional<std::string> &key) {
  try {
    salt ? store.write(kSaltKey, *salt) : store.remove(kSaltKey);
  } catch (const std::exception &) {
  }
  try {
    key ? store.write(kDerivedKey, *key) : store.remove(kDerivedKey);
  } catch (const std::exception &) {
  }
}

} // namespace

std::optional<std::string> DBHelper::exportDatabaseToBytes(const std::string &password) {
  try {
    // The inner text is written straight from the records: the same text as
    // dump() of the seven lists, without a map per entry.
    std::string inner = "{";
    forEachEntryKind([&]<class R>() {
      inner += std::string("\"") + R::info().fileList + "\":[";
      bool first = true;
      for (const R &entry : getAll<R>()) {
        if (!first)
          inner += ',';
        first = false;
        vault_file::appendEntry(inner, entry);
      }
      inner += "],";
    });
    auto appendRows = [&](const char *name, const std::vector<ColumnMap> &rows) {
      inner += std::string("\"") + name + "\":[";
      for (size_t i = 0; i < rows.size(); ++i) {
        if (i)
          inner += ',';
        vault_file::appendRow(inner, rows[i]);
      }
      inner += "]";
    };
    appendRows("tags", getAllTags());
    inner += ',';
    appendRows("entity_tags", getAllEntityTags());
    inner += '}';

    auto salt = secureStorage.read(kSaltKey);
    auto stored = secureStorage.read(kDerivedKey);
    if (!salt || !stored)
      return std::nullopt;
    crypto::Bytes key = EncryptionHelper::deriveKey(password, *salt);
    if (!crypto::constantTimeEquals(crypto::base64Encode(key), *stored))
      return std::nullopt;
    return vault_file::build(inner, *salt, key);
  } catch (const std::exception &) {
    return std::nullopt;
  }
}

bool DBHelper::exportDatabase(const std::string &password) {
  auto bytes = exportDatabaseToBytes(password);
  if (!bytes)
    return false;
  try {
    auto path = fileDialogs().askSaveFile("Guardar base de datos exportada", "exported_data.json");
    if (!path || path->isEmpty())
      return false;
    // Written beside the target and renamed over it: a failed write leaves
    // the former file whole.
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly))
      return false;
    if (file.write(bytes->data(), static_cast<qint64>(bytes->size())) != static_cast<qint64>(bytes->size()))
      return false;
    return file.commit();
  } catch (const std::exception &) {
    return false;
  }
}

std::optional<ColumnMap> DBHelper::importDatabaseRaw(const std::string &password) {
  try {
    auto path = fileDialogs().askOpenFile("json");
    if (!path || path->isEmpty())
      return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
      return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
      return std::nullopt;
    return importDatabaseFromBytes(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                                   password);
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<ColumnMap> DBHelper::importDatabaseFromBytes(std::string_view bytes,
                                                           const std::string &password) {
  try {
    auto envelope = vault_file::parseEnvelope(bytes);
    if (!envelope)
      return std::nullopt;
    crypto::Bytes key = EncryptionHelper::deriveKey(password, envelope->salt);
    auto inner = vault_file::open(*envelope, key);
    if (!inner)
      return std::nullopt;
    // Only an authentic, readable file replaces the stored keys.
    switchMasterKey(envelope->salt, key);
    return inner;
  } catch (...) {
    return std::nullopt;
  }
}

void DBHelper::switchMasterKey(const std::string &salt, const crypto::Bytes &key) {
  SecureStore &store = secureStorage;
  const std::optional<std::string> oldSalt = store.read(kSaltKey);
  const std::optional<std::string> oldKeyText = store.read(kDerivedKey);
  const std::string keyText = crypto::base64Encode(key);

  auto writeKeys = [&] {
    try {
      store.write(kSaltKey, salt);
      store.write(kDerivedKey, keyText);
    } catch (...) {
      restoreKeys(store, oldSalt, oldKeyText);
      throw;
    }
  };

  std::optional<crypto::Bytes> oldKey;
  if (oldKeyText && !crypto::constantTimeEquals(*oldKeyText, keyText))
    oldKey = crypto::base64Decode(*oldKeyText);
  if (!oldKey || oldKey->size() != 32) {
    // Same key, or none that could have encrypted anything: nothing to redo.
    writeKeys();
    return;
  }

  // The local rows were encrypted under the old key: encrypt them anew under
  // the file's, all rows or none, with the keys written just before COMMIT.
  SQLite::Database &db = database();
  SQLite::Transaction tx(db);
  for (EntityKind kind : kAllKinds) {
    const KindInfo &info = kindInfo(kind);
    std::vector<std::string> columns;
    for (const auto &c : info.columns)
      if (c.cipher != Cipher::Plain)
        columns.push_back(c.name);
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
    std::vector<Row> rows;
    SQLite::Statement query(db, select);
    while (query.executeStep()) {
      Row row{query.getColumn(0).getInt64(), {}};
      bool changed = false;
      for (size_t i = 0; i < columns.size(); ++i) {
        SQLite::Column col = query.getColumn(static_cast<int>(i + 1));
        std::optional<std::string> value;
        if (col.isText()) {
          // A value that does not decrypt under the old key stays as it is.
          if (auto plain = EncryptionHelper::tryDecryptWithKey(*oldKey, col.getString())) {
            value = EncryptionHelper::encryptWithKey(key, *plain);
            changed = true;
          }
        }
        row.values.push_back(std::move(value));
      }
      if (changed)
        rows.push_back(std::move(row));
    }

    SQLite::Statement write(db, update);
    for (const Row &row : rows) {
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
  writeKeys();
  try {
    tx.commit();
  } catch (...) {
    restoreKeys(store, oldSalt, oldKeyText);
    throw;
  }
}
