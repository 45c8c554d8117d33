#include "core/database/entry_rows.h"

#include <array>
#include <cstring>
#include <span>

namespace entry_rows {

bool isAbsent(const ColumnMap &map, const char *key) {
  auto it = map.find(key);
  return it == map.end() || it->is_null();
}

// A column value as SQLite holds it, in the map form the records read.
ColumnMap columnValue(const SQLite::Column &c, int type) {
  if (type == SQLite::INTEGER)
    return c.getInt64();
  if (type == SQLite::FLOAT)
    return c.getDouble();
  if (type == SQLite::TEXT)
    return std::string(c.getText(), static_cast<size_t>(c.getBytes()));
  if (type == SQLite::BLOB) {
    auto *p = static_cast<const uint8_t *>(c.getBlob());
    return ColumnMap::binary(std::vector<uint8_t>(p, p + c.getBytes()));
  }
  return nullptr;
}
ColumnMap columnValue(const SQLite::Column &c) {
  return columnValue(c, c.getType());
}

ColumnMap columnValue(sqlite3_stmt *row, int i, int type) {
  if (type == SQLITE_INTEGER)
    return static_cast<int64_t>(sqlite3_column_int64(row, i));
  if (type == SQLITE_FLOAT)
    return sqlite3_column_double(row, i);
  if (type == SQLITE_TEXT)
    return std::string(columnText(row, i));
  if (type == SQLITE_BLOB) {
    const auto *p = static_cast<const uint8_t *>(sqlite3_column_blob(row, i));
    return ColumnMap::binary(std::vector<uint8_t>(p, p + sqlite3_column_bytes(row, i)));
  }
  return nullptr;
}

void bindValue(SQLite::Statement &st, int index, const ColumnMap &v) {
  switch (v.type()) {
  case ColumnMap::value_t::null:
  case ColumnMap::value_t::discarded:
    st.bind(index);
    break;
  case ColumnMap::value_t::string:
    st.bind(index, v.get_ref<const std::string &>());
    break;
  case ColumnMap::value_t::boolean:
    st.bind(index, v.get<bool>() ? 1 : 0);
    break;
  case ColumnMap::value_t::number_integer:
    st.bind(index, v.get<int64_t>());
    break;
  case ColumnMap::value_t::number_unsigned:
    st.bind(index, static_cast<int64_t>(v.get<uint64_t>()));
    break;
  case ColumnMap::value_t::number_float:
    st.bind(index, v.get<double>());
    break;
  case ColumnMap::value_t::binary: {
    const auto &b = v.get_binary();
    st.bind(index, b.data(), static_cast<int>(b.size()));
    break;
  }
  default: // lists and maps from a file: stored as their JSON text
    st.bind(index, v.dump());
  }
}

std::string selectColumns(const KindInfo &info) {
  std::string sql = "SELECT ";
  for (size_t i = 0; i < info.columns.size(); ++i)
    sql += (i ? ", " : "") + std::string(info.columns[i].name);
  return sql + " FROM " + info.table;
}

bool isFlagOrCount(const char *column) {
  return std::strcmp(column, "is_favorite") == 0 || std::strcmp(column, "modification_count") == 0;
}

template <class R> R readRow(sqlite3_stmt *row, FieldDecryptor &cipher, std::vector<ColumnMap> &values) {
  // The row's column map, held by column index (the kind's fields are in
  // column order); the record takes the texts over.
  const KindInfo &info = R::info();
  values.resize(info.columns.size());
  // The encrypted texts are decrypted together once the row is read (SQLite
  // keeps each text valid until the next step), in column order.
  std::array<FieldDecryptor::Field, 16> fields;
  std::array<size_t, 16> columnOf;
  size_t pending = 0;
  std::vector<std::string> undecryptable;
  auto decryptPending = [&] {
    cipher.decryptEach(std::span(fields.data(), pending));
    for (size_t f = 0; f < pending; ++f)
      if (!fields[f].ok)
        undecryptable.push_back(info.columns[columnOf[f]].name);
    pending = 0;
  };
  for (size_t i = 0; i < info.columns.size(); ++i) {
    const ColumnInfo &col = info.columns[i];
    const int index = static_cast<int>(i);
    const int type = sqlite3_column_type(row, index);
    // Texts go into the map's own strings: the record takes each one over,
    // so a row costs no allocation beyond the texts it keeps.
    auto text = [&]() -> std::string & {
      if (!values[i].is_string())
        values[i] = std::string();
      return values[i].get_ref<std::string &>();
    };
    if (col.cipher == Cipher::Plain || (col.cipher == Cipher::WhenPresent && type == SQLITE_NULL)) {
      if (type == SQLITE_TEXT)
        text().assign(columnText(row, index));
      else
        values[i] = columnValue(row, index, type);
      continue;
    }
    if (type != SQLITE_TEXT) {
      decryptPending(); // a missing key is reported first, as it is met first
      entry_detail::typeError(col.name, columnValue(row, index, type));
    }
    if (pending == fields.size())
      decryptPending();
    fields[pending] = {columnText(row, index), &text()};
    columnOf[pending++] = i;
  }
  decryptPending();
  R r = entry_detail::fromValues<R>([&](size_t i, const char *) { return &values[i]; });
  r.undecryptable = std::move(undecryptable);
  return r;
}

template <class R>
std::vector<R> readKind(SQLite::Database &db, FieldDecryptor &cipher, const std::atomic<bool> *stop,
                        UnreadRows *unread) {
  const KindInfo &info = R::info();
  std::vector<R> out;
  // Sized up front: growing a list of records costs more than counting.
  out.reserve(
      static_cast<size_t>(db.execAndGet(std::string("SELECT COUNT(*) FROM ") + info.table).getInt64()));
  RowQuery q(db, selectColumns(info));
  std::vector<ColumnMap> values;
  WipeRowMaps wipe{values};
  while (q.step()) {
    if (stop && stop->load(std::memory_order_relaxed))
      throw LoadStopped();
    try {
      out.push_back(readRow<R>(q.get(), cipher, values));
    } catch (const ConversionError &) {
      // A missing key or a failing statement still fails the whole read.
      if (!unread)
        throw;
      if (unread->count++ == 0)
        unread->first = std::current_exception();
    }
  }
  return out;
}

// Joins the tags into one kind's records: one read of the tags and one pass
// over that kind's links in the order they were made. A link whose tag is
// gone names nothing; one whose entry is gone is passed over.
void joinLinks(SQLite::Database &db, KindLinks &kind) {
  TextMap tagNames;
  SQLite::Statement tags(db, "SELECT id, name FROM tags");
  while (tags.executeStep())
    tagNames.emplace(tags.getColumn(0).getString(), tags.getColumn(1).getString());
  SQLite::Statement links(db,
                          "SELECT entity_id, tag_id FROM entity_tags WHERE entity_type = ? ORDER BY rowid");
  links.bind(1, kind.entityType);
  while (links.executeStep()) {
    auto tag = tagNames.find(textOf(links.getColumn(1)));
    if (tag != tagNames.end())
      kind.add(textOf(links.getColumn(0)), tag->second);
  }
}

#define QUORV_ROW_READS(kind, R)                                                                             \
  template R readRow<R>(sqlite3_stmt *, FieldDecryptor &, std::vector<ColumnMap> &);                         \
  template std::vector<R> readKind<R>(SQLite::Database &, FieldDecryptor &, const std::atomic<bool> *,       \
                                      UnreadRows *);
QUORV_ENTRY_KINDS(QUORV_ROW_READS)
#undef QUORV_ROW_READS

} // namespace entry_rows
