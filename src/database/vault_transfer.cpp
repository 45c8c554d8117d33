// The vault file as the DBHelper reads and writes it: export, import, and
// the master-key switch an import makes.
#include "database/credentials_db_helper.h"
#include "database/entry_kinds.h"
#include "database/vault_file.h"
#include "generated/own_texts.h"
#include "platform/file_dialogs.h"

#include <QFile>
#include <functional>
#include <future>

namespace {

// Appends `head`, then the rows of `sql` exactly as getAllTags and
// getAllEntityTags give them (the same statements), without a map per row:
// the export reads tens of thousands of links. Every quarter megabyte the
// text so far goes to `handOver`, which leaves `out` empty.
void appendTableRows(std::string &out, const char *head, const char *sql, SQLite::Database &db,
                     const std::function<void(std::string &)> &handOver) {
  SQLite::Statement q(db, sql);
  out += head;
  bool first = true;
  while (q.executeStep()) {
    if (out.size() >= (size_t{1} << 18))
      handOver(out);
    out += first ? "{" : ",{";
    first = false;
    for (int i = 0; i < q.getColumnCount(); ++i) {
      if (i)
        out += ',';
      vault_file::appendJsonString(out, q.getColumnName(i));
      out += ':';
      SQLite::Column c = q.getColumn(i);
      const int type = c.getType();
      if (type == SQLite::TEXT) {
        vault_file::appendJsonString(out, std::string_view(c.getText(), static_cast<size_t>(c.getBytes())));
      } else if (type == SQLite::INTEGER) {
        out += std::to_string(c.getInt64());
      } else if (type == SQLite::FLOAT) {
        out += vault_file::dump(c.getDouble());
      } else if (type == SQLite::BLOB) {
        auto *p = static_cast<const uint8_t *>(c.getBlob());
        out += vault_file::dump(ColumnMap::binary(std::vector<uint8_t>(p, p + c.getBytes())));
      } else {
        out += "null";
      }
    }
    out += '}';
  }
  out += ']';
}

} // namespace

std::optional<std::string> DBHelper::exportDatabaseToBytes(const std::string &password) {
  try {
    const auto salt = secureStorage.read(kSaltKey);
    const auto stored = secureStorage.read(kDerivedKey);
    if (!salt)
      return std::nullopt;

    // Reading stays on this thread, the connection's own. The key derivation,
    // and behind the reads the writing of the inner text and its sealing, run
    // on workers one step after the other; only once everything has been read
    // does the password's check decide. The text is the same as dump() of the
    // seven lists, written straight from the records.
    std::optional<EnvelopeSealer> sealer;
    bool keyMatches = false;
    std::future<void> behind = std::async(std::launch::async, [&, password, saltText = *salt] {
      const crypto::Bytes key = EncryptionHelper::deriveKey(password, saltText);
      keyMatches = stored && crypto::constantTimeEquals(crypto::base64Encode(key), *stored);
      if (keyMatches)
        sealer.emplace(key);
    });
    auto then = [&](auto step) {
      behind = std::async(std::launch::async, [prev = std::move(behind), step = std::move(step)]() mutable {
        prev.get();
        step();
      });
    };

    bool firstList = true;
    forEachEntryKind([&]<class R>() {
      then([&, records = getAll<R>(),
            head = std::string(firstList ? "{\"" : ",\"") + R::info().fileList + "\":["] {
        if (!keyMatches)
          return;
        std::string part = head;
        for (size_t i = 0; i < records.size(); ++i) {
          if (i)
            part += ',';
          vault_file::appendEntry(part, records[i]);
        }
        part += ']';
        sealer->feed(part);
      });
      firstList = false;
    });
    auto sealBehind = [&](std::string &text) {
      then([&, part = std::move(text)] {
        if (keyMatches)
          sealer->feed(part);
      });
      text.clear();
    };
    std::string rest;
    appendTableRows(rest, ",\"tags\":[", "SELECT id, name FROM tags", database(), sealBehind);
    appendTableRows(rest, ",\"entity_tags\":[",
                    "SELECT entity_id, tag_id, entity_type FROM entity_tags ORDER BY rowid", database(),
                    sealBehind);
    rest += '}';
    sealBehind(rest);
    behind.get();
    if (!keyMatches)
      return std::nullopt;
    return vault_file::outerText(*salt, sealer->finish());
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
