#include "core/database/vault_export.h"

#include "core/crypto/crypto.h"
#include "core/database/entry_rows.h"
#include "core/database/vault_file.h"
#include "core/database/vault_read.h"
#include "core/model/entry_kinds.h"
#include "core/platform/heap_pages.h"
#include "core/platform/side_thread.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <future>
#include <openssl/crypto.h>
#include <optional>
#include <sqlite3.h>

namespace vault_export {
namespace {

constexpr size_t kLists = kKindCount;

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

// The tags and the links: the end of the inner text.
void writeTagRows(vault_file::PlainText &out, SQLite::Database &db) {
  out.ensure(size_t{1} << 16);
  appendTableRows(out, ",\"tags\":[", "SELECT id, name FROM tags", db);
  appendTableRows(out, ",\"entity_tags\":[",
                  "SELECT entity_id, tag_id, entity_type FROM entity_tags ORDER BY rowid", db);
  out.ensure(1);
  out.text() += '}';
}

// The k-th kind's list, `"name":[…]`, in a buffer reserved once for it.
template <class R> void writeList(vault_file::PlainText &list, size_t k, const std::vector<R> &entries) {
  size_t plainSize = 64, largest = 0;
  for (const R &e : entries) {
    plainSize += vault_file::entryPlainSize(e) + 1;
    largest = std::max(largest, vault_file::entryBound(e) + 1);
  }
  list.ensure(plainSize + plainSize / 8 + largest + std::char_traits<char>::length(R::info().fileList));
  list.text() += k == 0 ? "{\"" : ",\"";
  list.text() += R::info().fileList;
  list.text() += "\":[";
  vault_file::appendEntries(list, entries);
  list.ensure(1);
  list.text() += ']';
}

} // namespace

std::optional<std::string> build(SQLite::Database &db, FieldDecryptor &cipher, const std::string &salt,
                                 const std::optional<std::string> &storedKey, const std::string &password,
                                 size_t *unreadable) {
  try {
    std::atomic<size_t> unread{0}; // the kinds are written on several threads
    // The key derivation runs beside the reading; only once everything has
    // been read does the password's check decide.
    crypto::Bytes key;
    struct Wipe {
      crypto::Bytes &key;
      ~Wipe() { OPENSSL_cleanse(key.data(), key.size()); }
    } wipeKey{key};
    auto checkKey = [&key, &storedKey, &password, &salt] {
      key = EncryptionHelper::deriveKey(password, salt);
      return EncryptionHelper::isStoredKey(key, storedKey);
    };
    bool keyMatches = false;
    SideThread keyCheck([&] { keyMatches = checkKey(); });

    // The file holds about as many bytes as the vault's pages: the sealed
    // text is reserved at that (it grows past it only when that was short),
    // in advised heap.
    size_t pageBytes = 0;
    try {
      pageBytes = static_cast<size_t>(db.execAndGet("PRAGMA page_count").getInt64()) *
                  static_cast<size_t>(db.execAndGet("PRAGMA page_size").getInt64());
    } catch (const std::exception &) {
      // The reads below fail the same way.
    }
    preferHugePagesForNextAllocations(2 * pageBytes);

    // The tags and links are read beside the kinds, on a read-only
    // connection of their own, unless `db` holds an open transaction
    // (another would not see its writes) or is no file: then after them.
    vault_file::PlainText rest;
    std::promise<void> restWritten;
    std::future<void> restDone = restWritten.get_future();
    sqlite3 *handle = db.getHandle();
    const char *file = sqlite3_db_filename(handle, "main");
    const bool ownTagConnection = sqlite3_get_autocommit(handle) != 0 && file && *file;

    // Each kind's list is written by the thread that read it, as soon as it
    // is read; the records go then, and this thread seals the lists in turn.
    std::array<vault_file::PlainText, kLists> lists;
    std::array<std::promise<void>, kLists> written;
    std::array<std::future<void>, kLists> listDone;
    std::array<bool, kLists> told{};
    for (size_t k = 0; k < kLists; ++k)
      listDone[k] = written[k].get_future();
    const vault_read::KindRead writeKind = [&](size_t k, VaultLoad &load) {
      withEntryKind(k, [&]<class R>() {
        auto &part = load.part<R>();
        try {
          if (part.error)
            std::rethrow_exception(part.error);
          unread += part.unreadRows +
                    static_cast<size_t>(std::count_if(part.entries.begin(), part.entries.end(),
                                                      [](const R &e) { return !e.undecryptable.empty(); }));
          writeList(lists[k], k, part.entries);
          written[k].set_value();
        } catch (...) {
          written[k].set_exception(std::current_exception());
        }
        told[k] = true;
        part.entries = std::vector<R>();
      });
    };
    // A worker that got no thread of its own runs late, on this thread, when
    // its part is needed; one that is no longer needed then does nothing.
    std::atomic<bool> abandoned{false};
    std::optional<SideThread> tagRows;
    if (ownTagConnection)
      tagRows.emplace([&rest, &restWritten, &abandoned, path = std::string(file)] {
        if (abandoned.load())
          return;
        try {
          SQLite::Database conn(path, SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX);
          conn.setBusyTimeout(entry_rows::kBusyTimeoutMs);
          writeTagRows(rest, conn);
          restWritten.set_value();
        } catch (...) {
          restWritten.set_exception(std::current_exception());
        }
      });
    SideThread reading([&] {
      if (abandoned.load())
        return;
      std::exception_ptr error;
      try {
        vault_read::readKindsInOrder(db, cipher, writeKind);
      } catch (...) {
        error = std::current_exception();
      }
      // Every list is answered, so that the sealing never waits forever.
      for (size_t k = 0; k < kLists; ++k)
        if (!told[k])
          written[k].set_exception(error ? error : std::make_exception_ptr(std::runtime_error("not read")));
      if (!ownTagConnection) {
        try {
          if (error)
            std::rethrow_exception(error);
          writeTagRows(rest, db);
          restWritten.set_value();
        } catch (...) {
          restWritten.set_exception(std::current_exception());
        }
      }
    });

    if (const std::exception_ptr error = keyCheck.join(); error || !keyMatches) {
      abandoned = true;
      if (error)
        std::rethrow_exception(error);
      return std::nullopt; // the workers are waited for on the way out
    }
    // The sealing below waits on what the workers write.
    if (!reading.started())
      reading.join();
    if (tagRows && !tagRows->started())
      tagRows->join();
    const size_t bound = std::max(pageBytes, size_t{1} << 16);
    std::string out = vault_file::buildFrom(salt, key, bound, [&](EnvelopeSealer &sealer) {
      for (size_t k = 0; k < kLists; ++k) {
        listDone[k].get();
        sealer.feed(lists[k].view());
        lists[k].wipe();
      }
      restDone.get();
      sealer.feed(rest.view());
      rest.wipe();
    });
    reading.join();
    if (unreadable)
      *unreadable = unread.load();
    return out;
  } catch (const std::exception &) {
    return std::nullopt;
  }
}

} // namespace vault_export
