// The vault file as the DBHelper reads and writes it: export, import, and
// the master-key switch an import makes.
#include "core/database/credentials_db_helper.h"
#include "core/database/vault_export.h"
#include "core/database/vault_file.h"
#include "core/i18n/own_texts.h"
#include "core/platform/file_dialogs.h"

#include <QFile>

std::optional<std::string> DBHelper::exportDatabaseToBytes(const std::string &password) {
  try {
    const auto salt = secureStorage.read(kSaltKey);
    if (!salt)
      return std::nullopt;
    const auto stored = secureStorage.read(kDerivedKey);
    FieldDecryptor cipher = encryptionHelper.decryptor();
    return vault_export::build(database(), cipher, *salt, stored, password);
  } catch (const std::exception &) {
    return std::nullopt;
  }
}

bool DBHelper::exportDatabase(const std::string &password) {
  auto bytes = exportDatabaseToBytes(password);
  if (!bytes)
    return false;
  try {
    auto path = fileDialogs().askSaveFile(OwnTexts::of().guardarExportada(), "exported_data.json");
    if (!path || path->isEmpty())
      return false;
    // Written beside the target and renamed over it: a failed write leaves
    // the former file whole.
    return vault_file::writeWhole(*path, *bytes);
  } catch (const std::exception &) {
    return false;
  }
}

std::optional<std::string> DBHelper::chooseImportFile() {
  try {
    auto path = fileDialogs().askOpenFile("json");
    if (!path || path->isEmpty())
      return std::nullopt;
    return readImportFile(*path);
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<std::string> DBHelper::readImportFile(const QString &path) {
  try {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
      return std::nullopt;
    // Checked before anything is read: a huge file is no vault file.
    if (file.size() > static_cast<qint64>(vault_file::kMaxFileBytes))
      return std::nullopt;
    QByteArray bytes = file.readAll();
    if (bytes.size() > static_cast<qsizetype>(vault_file::kMaxFileBytes))
      return std::nullopt;
    if (file.error() != QFileDevice::NoError)
      return std::nullopt;
    return bytes.toStdString();
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<OpenedVaultFile> DBHelper::importDatabaseRaw(const std::string &password) {
  auto bytes = chooseImportFile();
  if (!bytes)
    return std::nullopt;
  return importDatabaseFromBytes(*bytes, password);
}

std::optional<OpenedVaultFile> DBHelper::importDatabaseFromBytes(std::string_view bytes,
                                                                 const std::string &password) {
  return vault_file::openWithPassword(bytes, password);
}

void DBHelper::reencryptRows(const crypto::Bytes &oldKey, const crypto::Bytes &key) {
  SQLite::Database &db = database();
  FieldDecryptor under(secureStorage, oldKey);
  FieldEncryptor seal(key);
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
          if (auto plain = under.tryDecrypt(col.getString())) {
            value = seal.encrypt(*plain);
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
}
