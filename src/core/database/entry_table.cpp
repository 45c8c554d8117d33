#include "core/database/entry_table.h"

#include "core/crypto/errors.h"
#include "core/database/entry_rows.h"
#include "core/database/tag_table.h"
#include "core/database/vault_database.h"
#include "core/util/json_reader.h"
#include "core/util/ulid.h"

#include <cstring>

using namespace entry_rows;

namespace {

// The cipher text in place of a plain one, which is wiped: the maps that
// are written are made from decrypted records.
void sealInPlace(ColumnMap &value, std::string cipherText) {
  json_reader::wipeTexts(value);
  value = std::move(cipherText);
}

// A value's text without a copy; anything but a text throws the type error
// that reading it as a text gives.
const std::string &plainText(const ColumnMap &value) {
  if (!value.is_string())
    (void)value.get<std::string>();
  return value.get_ref<const std::string &>();
}

} // namespace

template <class R> std::vector<R> EntryTable<R>::getAll(size_t *unreadRows) {
  FieldDecryptor cipher = cipher_.decryptor();
  UnreadRows unread;
  std::vector<R> out = readKind<R>(db_.database(), cipher, nullptr, unreadRows ? &unread : nullptr);
  if (unreadRows)
    *unreadRows = unread.count;
  if (!out.empty()) {
    KindLinks links;
    links.index(out, R::info().entityType);
    joinLinks(db_.database(), links);
    links.apply(out);
  }
  return out;
}

template <class R> std::optional<R> EntryTable<R>::find(const std::string &id) {
  RowQuery q(db_.database(), selectColumns(R::info()) + " WHERE id = ?");
  q.bind(1, id);
  if (!q.step())
    return std::nullopt;
  FieldDecryptor cipher = cipher_.decryptor();
  std::vector<ColumnMap> values;
  WipeRowMaps wipe{values};
  R r = readRow<R>(q.get(), cipher, values);
  if (r.id) {
    std::string names;
    bool first = true;
    for (const ColumnMap &tag : TagTable(db_).getTagsForEntity(*r.id, R::info().entityType)) {
      names += (first ? "" : ", ") + entry_detail::textForm(tag["name"]);
      first = false;
    }
    if (!names.empty())
      r.tags = names;
  }
  return r;
}

template <class R> R EntryTable<R>::get(const std::string &id) requires std::is_same_v<R, Credential> {
  std::optional<R> c = find(id);
  if (!c)
    throw VaultError("No credential found for id: " + id);
  return std::move(*c);
}

template <class R> int64_t EntryTable<R>::insert(ColumnMap &map) {
  const KindInfo &info = R::info();
  if (!map.is_object())
    throw ConversionError("An entry must be a map of column names to values.");
  if (isAbsent(map, "id"))
    map["id"] = newUlid();
  for (const ColumnInfo &col : info.columns) {
    const bool absent = isAbsent(map, col.name);
    if (col.cipher != Cipher::Plain) {
      // An absent value is stored as "", which the cipher leaves as it is.
      ColumnMap &value = map[col.name];
      if (absent)
        value = std::string();
      else if (value.is_string())
        sealInPlace(value, cipher_.encryptText(value.get_ref<const std::string &>()));
      else
        value = cipher_.encryptText(entry_detail::textForm(value)); // a number or the like
    } else if (absent && info.zeroFillsFlagAndCount && isFlagOrCount(col.name))
      map[col.name] = 0;
  }

  // Only the kind's own columns, and only those the map holds: a missing one
  // takes the column default (or fails NOT NULL).
  std::vector<const ColumnInfo *> cols;
  for (const ColumnInfo &col : info.columns)
    if (map.contains(col.name))
      cols.push_back(&col);
  std::string names, marks;
  for (size_t i = 0; i < cols.size(); ++i) {
    names += (i ? ", " : "") + std::string(cols[i]->name);
    marks += i ? ", ?" : "?";
  }
  SQLite::Statement &st =
      db_.cached(std::string("INSERT INTO ") + info.table + " (" + names + ") VALUES (" + marks + ")");
  for (size_t i = 0; i < cols.size(); ++i)
    bindValue(st, static_cast<int>(i) + 1, map[cols[i]->name]);
  st.exec();
  return db_.database().getLastInsertRowid();
}

namespace {

// The columns an update writes, before encryption.
template <class R> ColumnMap updateValues(const R &record) {
  ColumnMap map = entry_detail::toMap(record, R::info().updateSetsId);
  // A column that did not decrypt keeps its stored text unless a new value
  // was put in its place: "" here is only what it was shown as.
  for (const std::string &name : record.undecryptable) {
    auto it = map.find(name);
    if (it != map.end() && (it->is_null() || (it->is_string() && it->get_ref<const std::string &>().empty())))
      map.erase(it);
  }
  return map;
}

// An encrypted column the record gives as "" (or none) over a stored text
// that does not decrypt keeps that text: it is how an export hands on a
// field it could not read, so a re-import of one's own file loses nothing.
void keepUnreadable(SQLite::Statement &row, const KindInfo &info, ColumnMap &values, FieldDecryptor &cipher) {
  std::string plain;
  for (size_t i = 0; i < info.columns.size(); ++i) {
    const ColumnInfo &col = info.columns[i];
    if (col.cipher == Cipher::Plain)
      continue;
    auto it = values.find(col.name);
    if (it == values.end() ||
        !(it->is_null() || (it->is_string() && it->get_ref<const std::string &>().empty())))
      continue;
    SQLite::Column c = row.getColumn(static_cast<int>(i));
    if (c.getType() == SQLite::TEXT && c.getBytes() > 0 && !cipher.decryptInto(textOf(c), plain))
      values.erase(it);
  }
}

// Whether the row (all of the kind's columns, in their order) already holds
// exactly what writing `values` would store. Anything unsure counts as a
// difference.
bool rowHolds(SQLite::Statement &row, const KindInfo &info, const ColumnMap &values, FieldDecryptor &cipher) {
  std::vector<std::pair<std::string_view, const std::string *>>
      sealed; // compared last: they cost a decryption
  for (size_t i = 0; i < info.columns.size(); ++i) {
    const ColumnInfo &col = info.columns[i];
    auto it = values.find(col.name);
    if (it == values.end())
      continue;
    const ColumnMap &v = *it;
    SQLite::Column c = row.getColumn(static_cast<int>(i));
    const int type = c.getType();
    if (type == SQLite::Null) {
      if (!v.is_null())
        return false;
      continue;
    }
    if (type == SQLite::TEXT) {
      if (!v.is_string())
        return false;
      const std::string_view stored(c.getText(), static_cast<size_t>(c.getBytes()));
      const std::string &value = v.get_ref<const std::string &>();
      if (col.cipher == Cipher::Plain) {
        if (stored != value)
          return false;
      } else {
        // A cipher text's length follows from its plain text's: the IV's 24
        // base64 characters, then the base64 of the padded blocks.
        const size_t blocks = value.size() / 16 + 1;
        if (!value.empty() && stored.size() != 24 + (blocks * 16 + 2) / 3 * 4)
          return false;
        sealed.emplace_back(stored, &value);
      }
      continue;
    }
    if (type == SQLite::INTEGER && col.cipher == Cipher::Plain) {
      const int64_t stored = c.getInt64();
      bool same = false;
      if (v.is_boolean())
        same = stored == (v.get<bool>() ? 1 : 0);
      else if (v.is_number_unsigned())
        same = stored >= 0 && v.get<uint64_t>() == static_cast<uint64_t>(stored);
      else if (v.is_number_integer())
        same = v.get<int64_t>() == stored;
      if (!same)
        return false;
      continue;
    }
    return false;
  }
  std::string plain;
  bool same = true;
  for (const auto &[stored, value] : sealed)
    if (!cipher.decryptInto(stored, plain) || plain != *value) {
      same = false;
      break;
    }
  crypto::wipe(plain);
  return same;
}

} // namespace

template <class R> int EntryTable<R>::update(const R &record) {
  return updateWith(record, updateValues(record));
}

template <class R>
int EntryTable<R>::updateWith(const R &record, ColumnMap map, std::optional<int64_t> rowid) {
  const KindInfo &info = R::info();
  // Setting the id the row is found by to itself would only rewrite its
  // index entry.
  if (auto it = map.find("id"); it != map.end() && map.size() > 1 && record.id && it->is_string() &&
                                it->get_ref<const std::string &>() == *record.id)
    map.erase(it);
  // Everything is encrypted before the statement runs, so a failure writes nothing.
  for (const ColumnInfo &col : info.columns) {
    auto it = map.find(col.name);
    if (it == map.end())
      continue;
    if (col.cipher == Cipher::Always) {
      if (it->is_null())
        throw ConversionError(std::string("The entry has no value for '") + col.name + "'.");
      sealInPlace(*it, cipher_.encryptText(plainText(*it)));
    } else if (col.cipher == Cipher::WhenPresent) {
      if (!it->is_null())
        sealInPlace(*it, cipher_.encryptText(plainText(*it)));
    } else if (it->is_null() && info.zeroFillsFlagAndCount && isFlagOrCount(col.name)) {
      *it = 0;
    }
  }

  std::string sql = std::string("UPDATE ") + info.table + " SET ";
  bool first = true;
  for (const auto &[name, value] : map.items()) {
    (void)value;
    sql += (first ? "" : ", ") + name + " = ?";
    first = false;
  }
  sql += rowid ? " WHERE rowid = ?" : " WHERE id = ?";
  SQLite::Statement &st = db_.cached(sql);
  int i = 1;
  for (const auto &[name, value] : map.items()) {
    (void)name;
    bindValue(st, i++, value);
  }
  if (rowid)
    st.bind(i, *rowid);
  else if (record.id)
    st.bind(i, *record.id);
  else
    st.bind(i);
  return st.exec();
}

template <class R> int EntryTable<R>::setFavorite(const std::string &id, bool favorite) {
  SQLite::Statement st(db_.database(),
                       std::string("UPDATE ") + R::info().table + " SET is_favorite = ? WHERE id = ?");
  st.bind(1, favorite ? 1 : 0);
  st.bind(2, id);
  return st.exec();
}

template <class R> int EntryTable<R>::remove(const std::string &id) {
  SQLite::Statement st(db_.database(), std::string("DELETE FROM ") + R::info().table + " WHERE id = ?");
  st.bind(1, id);
  return st.exec();
}

template <class R> void EntryTable<R>::upsert(const R &record) {
  const KindInfo &info = R::info();
  if (!record.id) { // no row has a NULL id
    ColumnMap map = record.toMap();
    insert(map);
    return;
  }
  // The kind's columns, then the rowid the update finds the row by.
  std::string select = selectColumns(info);
  select.insert(select.rfind(" FROM "), ", rowid");
  SQLite::Statement &row = db_.cached(select + " WHERE id = ?");
  row.bind(1, *record.id);
  if (!row.executeStep()) {
    row.tryReset(); // lets go of its read
    ColumnMap map = record.toMap();
    insert(map);
    return;
  }
  // A row that already holds these values is left as it is: writing it
  // again would only change its IVs. (An import of a vault's own file
  // rewrites nothing.)
  std::optional<FieldDecryptor> own;
  FieldDecryptor *cipher = cipher_.batchDecryptor();
  if (!cipher)
    cipher = &own.emplace(cipher_.decryptor());
  ColumnMap values = updateValues(record);
  keepUnreadable(row, info, values, *cipher);
  const bool same = rowHolds(row, info, values, *cipher);
  const int64_t rowid = row.getColumn(static_cast<int>(info.columns.size())).getInt64();
  row.tryReset();
  if (!same)
    updateWith(record, std::move(values), rowid);
  else
    json_reader::wipeTexts(values);
}

#define QUORV_ENTRY_TABLE(kind, R) template class EntryTable<R>;
QUORV_ENTRY_KINDS(QUORV_ENTRY_TABLE)
#undef QUORV_ENTRY_TABLE
