// The rows of the entry tables as SQLite holds them: reading a row into its
// record, binding a value, the texts of a kind's SELECT, and the join of the
// tags into a kind's records. Shared by the entry table, the full load and
// the transfer; not for use outside core/database.
#pragma once

#include "core/crypto/encryption_helper.h"
#include "core/model/entry_kinds.h"
#include "core/model/entry_model.h"
#include "core/model/id_index.h"
#include "core/util/json_reader.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <atomic>
#include <exception>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace entry_rows {

// Another process holding a write lock gets this long before a statement fails.
constexpr int kBusyTimeoutMs = 5000;

bool isAbsent(const ColumnMap &map, const char *key);

// A column value as SQLite holds it, in the map form the records read.
ColumnMap columnValue(const SQLite::Column &c);

// The rows of a full load are read through SQLite's own calls, without a
// column object (and its shared statement handle) per value.
class RowQuery {
public:
  RowQuery(SQLite::Database &db, const std::string &sql) : db_(db.getHandle()) {
    const int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt_, nullptr);
    if (rc != SQLITE_OK)
      throw SQLite::Exception(db_, rc);
  }
  ~RowQuery() { sqlite3_finalize(stmt_); }
  RowQuery(const RowQuery &) = delete;
  RowQuery &operator=(const RowQuery &) = delete;

  void bind(int index, const std::string &text) {
    const int rc =
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
      throw SQLite::Exception(db_, rc);
  }
  // The next row, or false after the last; throws as SQLite::Statement does.
  bool step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
      return true;
    if (rc == SQLITE_DONE)
      return false;
    if (rc == sqlite3_errcode(db_))
      throw SQLite::Exception(db_, rc);
    throw SQLite::Exception("Statement needs to be reseted", rc);
  }
  sqlite3_stmt *get() const { return stmt_; }

private:
  sqlite3 *db_;
  sqlite3_stmt *stmt_ = nullptr;
};

inline std::string_view columnText(sqlite3_stmt *row, int i) {
  const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(row, i));
  return text ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(row, i)))
              : std::string_view();
}

inline
    // As columnValue gives it.
    ColumnMap
    columnValue(sqlite3_stmt *row, int i, int type);

void bindValue(SQLite::Statement &st, int index, const ColumnMap &v);

// "SELECT <the kind's columns, in order> FROM <table>".
std::string selectColumns(const KindInfo &info);

bool isFlagOrCount(const char *column);

struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
using TextMap = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;

inline std::string_view textOf(const SQLite::Column &c) {
  return std::string_view(c.getText(), static_cast<size_t>(c.getBytes()));
}

// Thrown on the worker when its load is no longer wanted.
struct LoadStopped {};

// The row maps held each row's decrypted texts, and a short one stays in the
// string the record took it from: wiped when the read ends, however it ends.
struct WipeRowMaps {
  std::vector<ColumnMap> &values;
  ~WipeRowMaps() {
    for (ColumnMap &v : values)
      json_reader::wipeTexts(v);
  }
};

// The record of the row `row` stands on; `values` is the caller's room for
// the row's column map, reused from row to row.
template <class R> R readRow(sqlite3_stmt *row, FieldDecryptor &cipher, std::vector<ColumnMap> &values);

// Rows a read passed over because a value in them has the wrong type or
// size for its column (a BLOB service name, a count beyond 64 bits): the
// row stays in the file as it is, its neighbours are read.
struct UnreadRows {
  size_t count = 0;
  std::exception_ptr first; // what the first of them threw
};

// Every row of the kind's table, in table order, without their tags; `stop`,
// when set, ends it with LoadStopped. With `unread`, a row that does not
// convert is counted there and left out; without, it fails the read.
template <class R>
std::vector<R> readKind(SQLite::Database &db, FieldDecryptor &cipher, const std::atomic<bool> *stop,
                        UnreadRows *unread = nullptr);

// One kind's records as the links reach them: the first record with each id,
// and the tag names joined so far.
struct KindLinks {
  const char *entityType = nullptr;
  IdIndex byId;
  std::vector<std::string> joined;
  std::vector<char> linked;
  std::vector<char> first; // the record is the first with its id

  template <class R> void index(const std::vector<R> &records, const char *type) {
    entityType = type;
    byId = IdIndex(records.size());
    first.assign(records.size(), 0);
    for (size_t i = 0; i < records.size(); ++i)
      if (records[i].id)
        first[i] = byId.insert(*records[i].id, static_cast<uint32_t>(i));
    joined.resize(records.size());
    linked.resize(records.size());
  }

  void add(std::string_view entityId, const std::string &tagName) {
    const uint32_t entry = byId.at(entityId);
    if (entry == IdIndex::kNone)
      return;
    std::string &names = joined[entry];
    if (linked[entry])
      names += ", ";
    names += tagName;
    linked[entry] = 1;
  }

  // The links win over the "tags" column, unless they name nothing.
  template <class R> void apply(std::vector<R> &records) {
    for (size_t i = 0; i < records.size(); ++i) {
      R &r = records[i];
      if (!r.id)
        continue;
      const uint32_t at = first[i] ? static_cast<uint32_t>(i) : byId.at(*r.id);
      std::string &names = joined[at];
      if (names.empty())
        continue;
      if (at == i)
        r.tags = std::move(names);
      else
        r.tags = names;
    }
  }
};

// Joins the tags into one kind's records: one read of the tags and one pass
// over that kind's links in the order they were made. A link whose tag is
// gone names nothing; one whose entry is gone is passed over.
void joinLinks(SQLite::Database &db, KindLinks &kind);

} // namespace entry_rows
