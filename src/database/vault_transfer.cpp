// The vault file as the DBHelper reads and writes it: export, import, and
// the master-key switch an import makes.
#include "database/credentials_db_helper.h"
#include "database/entry_kinds.h"
#include "database/vault_file.h"
#include "generated/own_texts.h"
#include "platform/file_dialogs.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <future>
#include <openssl/crypto.h>
#include <sqlite3.h>

namespace {

// As long as the vault's own connection waits for a lock.
constexpr int kBusyTimeoutMs = 5000;

// Appends `head`, then the rows of `sql` exactly as getAllTags and
// getAllEntityTags give them (the same statements), without a map per row:
// the export reads tens of thousands of links.
void appendTableRows(vault_file::PlainText &out, const char *head, const char *sql, SQLite::Database &db) {
  SQLite::Statement q(db, sql);
  out.ensure(std::char_traits<char>::length(head) + 1);
  out.text() += head;
  bool first = true;
  while (q.executeStep()) {
    size_t bound = 3;
    for (int i = 0; i < q.getColumnCount(); ++i)
      bound += vault_file::jsonStringBound(std::char_traits<char>::length(q.getColumnName(i))) +
               vault_file::jsonStringBound(static_cast<size_t>(q.getColumn(i).getBytes())) + 64;
    out.ensure(bound);
    std::string &text = out.text();
    text += first ? "{" : ",{";
    first = false;
    for (int i = 0; i < q.getColumnCount(); ++i) {
      if (i)
        text += ',';
      vault_file::appendJsonString(text, q.getColumnName(i));
      text += ':';
      SQLite::Column c = q.getColumn(i);
      const int type = c.getType();
      if (type == SQLite::TEXT) {
        vault_file::appendJsonString(text, std::string_view(c.getText(), static_cast<size_t>(c.getBytes())));
      } else if (type == SQLite::INTEGER) {
        text += std::to_string(c.getInt64());
      } else if (type == SQLite::FLOAT) {
        text += vault_file::dump(c.getDouble());
      } else if (type == SQLite::BLOB) {
        auto *p = static_cast<const uint8_t *>(c.getBlob());
        text += vault_file::dump(ColumnMap::binary(std::vector<uint8_t>(p, p + c.getBytes())));
      } else {
        text += "null";
      }
    }
    text += '}';
  }
  out.ensure(1);
  out.text() += ']';
}

} // namespace

std::optional<std::string> DBHelper::exportDatabaseToBytes(const std::string &password) {
  try {
    const auto salt = secureStorage.read(kSaltKey);
    const auto stored = secureStorage.read(kDerivedKey);
    if (!salt)
      return std::nullopt;

    // The key derivation runs on a worker while the vault is read; only once
    // everything has been read does the password's check decide.
    crypto::Bytes key;
    struct Wipe {
      crypto::Bytes &key;
      ~Wipe() { OPENSSL_cleanse(key.data(), key.size()); }
    } wipeKey{key};
    std::future<bool> keyMatches =
        std::async(std::launch::async, [&key, &stored, password, saltText = *salt] {
          key = EncryptionHelper::deriveKey(password, saltText);
          return stored && crypto::constantTimeEquals(crypto::base64Encode(key), *stored);
        });

    // The tags and links are read beside the full load, on a read-only
    // connection of their own, unless this one holds an open transaction
    // (another would not see its writes) or is no file: then here, after it.
    vault_file::PlainText rest;
    auto readTagRows = [&rest](SQLite::Database &conn) {
      rest.ensure(size_t{1} << 16);
      appendTableRows(rest, ",\"tags\":[", "SELECT id, name FROM tags", conn);
      appendTableRows(rest, ",\"entity_tags\":[",
                      "SELECT entity_id, tag_id, entity_type FROM entity_tags ORDER BY rowid", conn);
      rest.ensure(1);
      rest.text() += '}';
    };
    std::future<void> tagRows;
    sqlite3 *handle = database().getHandle();
    const char *path = sqlite3_db_filename(handle, "main");
    if (sqlite3_get_autocommit(handle) != 0 && path && *path)
      tagRows = std::async(std::launch::async, [&readTagRows, path = std::string(path)] {
        SQLite::Database conn(path, SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX);
        conn.setBusyTimeout(kBusyTimeoutMs);
        readTagRows(conn);
      });

    const VaultLoad load = loadAll();
    forEachEntryKind([&]<class R>() {
      if (load.part<R>().error)
        std::rethrow_exception(load.part<R>().error);
    });

    // The text is the same as dump() of the seven lists, written straight
    // from the records, each list into a buffer reserved once for it, by
    // workers; this thread seals each list as soon as it is written.
    constexpr size_t kLists = 5;
    std::array<vault_file::PlainText, kLists> lists;
    std::array<std::promise<void>, kLists> written;
    std::array<std::future<void>, kLists> listDone;
    for (size_t k = 0; k < kLists; ++k)
      listDone[k] = written[k].get_future();
    size_t textBound = 0;
    {
      size_t k = 0;
      forEachEntryKind([&]<class R>() {
        size_t plainSize = 64, largest = 0;
        for (const R &e : load.part<R>().entries) {
          plainSize += vault_file::entryPlainSize(e) + 1;
          largest = std::max(largest, vault_file::entryBound(e) + 1);
        }
        lists[k].ensure(plainSize + plainSize / 8 + largest);
        textBound += plainSize + plainSize / 8;
        ++k;
      });
    }
    // Two workers share the lists, each taking every other one, so that the
    // sealing seldom waits.
    auto writeLists = [&](size_t parity) {
      size_t k = 0;
      forEachEntryKind([&]<class R>() {
        if (k % 2 == parity) {
          vault_file::PlainText &list = lists[k];
          try {
            list.ensure(std::char_traits<char>::length(R::info().fileList) + 8);
            list.text() += k == 0 ? "{\"" : ",\"";
            list.text() += R::info().fileList;
            list.text() += "\":[";
            vault_file::appendEntries(list, load.part<R>().entries);
            list.ensure(1);
            list.text() += ']';
            written[k].set_value();
          } catch (...) {
            written[k].set_exception(std::current_exception());
          }
        }
        ++k;
      });
    };
    std::future<void> writingEven = std::async(std::launch::async, writeLists, 0);
    std::future<void> writingOdd = std::async(std::launch::async, writeLists, 1);

    if (tagRows.valid())
      tagRows.get();
    else
      readTagRows(database());
    if (!keyMatches.get())
      return std::nullopt; // the workers are waited for on the way out
    std::string file =
        vault_file::buildFrom(*salt, key, textBound + rest.view().size(), [&](EnvelopeSealer &sealer) {
          for (size_t k = 0; k < kLists; ++k) {
            listDone[k].get();
            sealer.feed(lists[k].view());
            lists[k].wipe();
          }
          sealer.feed(rest.view());
        });
    writingEven.get();
    writingOdd.get();
    return file;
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
