// The vault file as the DBHelper reads and writes it: export, import, and
// the master-key switch an import makes.
#include "database/credentials_db_helper.h"
#include "database/entry_kinds.h"
#include "database/vault_file.h"
#include "platform/file_dialogs.h"

#include <QFile>
#include <algorithm>
#include <future>
#include <openssl/crypto.h>

namespace {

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

// What the tag and link lists of a vault holding `load` take, about: each
// entry's links, told by its tags text, and room for the tags themselves.
size_t tagRowsEstimate(const VaultLoad &load) {
  size_t n = size_t{1} << 16;
  forEachEntryKind([&]<class R>() {
    const size_t type = std::char_traits<char>::length(R::info().entityType);
    for (const R &e : load.part<R>().entries) {
      if (!e.tags || e.tags->empty())
        continue;
      size_t links = 1;
      for (size_t at = e.tags->find(", "); at != std::string::npos; at = e.tags->find(", ", at + 2))
        ++links;
      n += links * (e.id.value_or("").size() + type + 80);
    }
  });
  return n;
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

    const VaultLoad load = loadAll();
    forEachEntryKind([&]<class R>() {
      if (load.part<R>().error)
        std::rethrow_exception(load.part<R>().error);
    });

    // The text is the same as dump() of the seven lists, written straight
    // from the records into buffers reserved once for all of it: the
    // entries on a worker while this thread, the connection's own, reads the
    // tags and links.
    size_t plainSize = 256, largest = 0;
    forEachEntryKind([&]<class R>() {
      for (const R &e : load.part<R>().entries) {
        plainSize += vault_file::entryPlainSize(e) + 1;
        largest = std::max(largest, vault_file::entryBound(e) + 1);
      }
    });
    vault_file::PlainText entries(plainSize + plainSize / 8 + largest);
    std::future<void> writing = std::async(std::launch::async, [&] {
      bool firstList = true;
      forEachEntryKind([&]<class R>() {
        entries.ensure(std::char_traits<char>::length(R::info().fileList) + 8);
        entries.text() += firstList ? "{\"" : ",\"";
        entries.text() += R::info().fileList;
        entries.text() += "\":[";
        firstList = false;
        vault_file::appendEntries(entries, load.part<R>().entries);
        entries.ensure(1);
        entries.text() += ']';
      });
    });
    vault_file::PlainText rest(tagRowsEstimate(load));
    appendTableRows(rest, ",\"tags\":[", "SELECT id, name FROM tags", database());
    appendTableRows(rest, ",\"entity_tags\":[",
                    "SELECT entity_id, tag_id, entity_type FROM entity_tags ORDER BY rowid", database());
    rest.ensure(1);
    rest.text() += '}';
    writing.get();
    if (!keyMatches.get())
      return std::nullopt;
    const std::string_view pieces[] = {entries.view(), rest.view()};
    return vault_file::build(pieces, *salt, key);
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
    QFile file(*path);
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
