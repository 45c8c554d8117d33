#include "core/database/import_sequence.h"

#include "core/crypto/errors.h"
#include "core/database/vault_database.h"
#include "core/database/vault_preload.h"
#include "core/model/entry_kinds.h"
#include "core/platform/side_thread.h"
#include "core/util/json_reader.h"

#include <openssl/crypto.h>

#include <exception>
#include <unordered_map>

namespace {

// The kind's list of the file as records. The file's list itself is let go
// once converted: the records are all that is used of it, and at tens of
// thousands of entries its tree weighs more than they do.
template <class R> std::vector<R> entriesOf(ColumnMap &content) {
  std::vector<R> out;
  auto it = content.find(R::info().fileList);
  if (it == content.end() || it->is_null())
    return out;
  if (!it->is_array())
    throw ConversionError(std::string("The file's \"") + R::info().fileList + "\" is not a list.");
  out.reserve(it->size());
  for (const ColumnMap &element : *it) {
    if (!element.is_object())
      throw ConversionError(std::string("An element of \"") + R::info().fileList + "\" is not a map.");
    out.push_back(R::fromMap(element));
    // Without an id the entry could only be stored under an empty one.
    if (!out.back().id || out.back().id->empty())
      throw ConversionError(std::string("An entry of \"") + R::info().fileList + "\" has no id.");
  }
  // Wiped (its texts are decrypted ones) and emptied in place: the other
  // lists' elements, read meanwhile on the other thread, stay where they are.
  json_reader::wipeTexts(*it);
  *it = nullptr;
  return out;
}

std::vector<const ColumnMap *> rowsOf(const ColumnMap &content, const char *list) {
  std::vector<const ColumnMap *> out;
  auto it = content.find(list);
  if (it == content.end() || it->is_null())
    return out;
  if (!it->is_array())
    throw ConversionError(std::string("The file's \"") + list + "\" is not a list.");
  for (const ColumnMap &element : *it) {
    if (!element.is_object())
      throw ConversionError(std::string("An element of \"") + list + "\" is not a map.");
    out.push_back(&element);
  }
  return out;
}

// Whether writing the file's tags would leave the table as it stands: when
// its rows, in their order, end with exactly the file's tags in the file's
// order, each written again would only be deleted and put back at the end,
// one after the other, into the very same order, and no link would move.
bool tagsStandAsInFile(SQLite::Database &db, const std::vector<const ColumnMap *> &tags) {
  std::vector<std::pair<std::string, std::string>> stored;
  SQLite::Statement q(db, "SELECT id, name FROM tags ORDER BY rowid");
  while (q.executeStep()) {
    if (!q.getColumn(0).isText() || !q.getColumn(1).isText())
      return false;
    stored.emplace_back(q.getColumn(0).getString(), q.getColumn(1).getString());
  }
  if (stored.size() < tags.size())
    return false;
  const size_t from = stored.size() - tags.size();
  for (size_t i = 0; i < tags.size(); ++i) {
    const ColumnMap &row = *tags[i];
    auto id = row.find("id");
    auto name = row.find("name");
    if (id == row.end() || name == row.end() || !id->is_string() || !name->is_string() ||
        id->get_ref<const std::string &>() != stored[from + i].first ||
        name->get_ref<const std::string &>() != stored[from + i].second)
      return false;
  }
  return true;
}

// The file's links of each copied entry, made again for its copy: a copy
// carries the tags of the entry it copies.
std::vector<ColumnMap> linksOfCopies(const std::vector<ImportCopy> &copies,
                                     const std::vector<const ColumnMap *> &links) {
  std::vector<ColumnMap> out;
  if (copies.empty())
    return out;
  auto text = [](const ColumnMap &row, const char *key) {
    auto it = row.find(key);
    return it == row.end() || it->is_null() ? std::string() : entry_detail::textForm(*it);
  };
  std::unordered_map<std::string, std::vector<const ImportCopy *>> byEntry;
  for (const ImportCopy &copy : copies)
    byEntry[std::string(copy.entityType) + '\n' + copy.of].push_back(&copy);
  for (const ColumnMap *row : links) {
    auto it = byEntry.find(text(*row, "entity_type") + '\n' + text(*row, "entity_id"));
    if (it == byEntry.end())
      continue;
    for (const ImportCopy *copy : it->second)
      out.push_back(
          {{"entity_id", copy->id}, {"tag_id", text(*row, "tag_id")}, {"entity_type", copy->entityType}});
  }
  return out;
}

// Clears the key override when the commit ends, however it ends, unless told
// to keep it.
struct OverrideGuard {
  KeySwitch &keys;
  bool keep = false;
  ~OverrideGuard() {
    if (!keep)
      keys.clearKeyOverride();
  }
};

} // namespace

ImportMergeSequence::ImportMergeSequence(VaultDatabase &db, OpenedVaultFile file, Mode mode,
                                         VaultPreload *localRead)
    : db_(db), file_(std::move(file)), mode_(mode) {
  if (!file_.content.is_object())
    throw ConversionError("The file's content is not a map.");
  // The file's lists are converted on a second thread while this one reads
  // the local entries, or, when they are read already, on both threads. The
  // file's errors come first, in the order of its lists.
  std::exception_ptr firstError, restError, loadError;
  // The first half of the kinds on one thread, the rest and the tags on the other.
  constexpr size_t kFirstKinds = (kKindCount + 1) / 2;
  auto convertKinds = [&](size_t from, size_t to) {
    for (size_t k = from; k < to; ++k)
      withEntryKind(k, [&]<class R>() { std::get<EntryList<R>>(imported_) = entriesOf<R>(file_.content); });
  };
  auto convertFirst = [&] {
    try {
      convertKinds(0, kFirstKinds);
    } catch (...) {
      firstError = std::current_exception();
    }
  };
  auto convertRest = [&] {
    try {
      convertKinds(kFirstKinds, kKindCount);
      // Checked now, not after the user has decided every difference.
      tags_ = rowsOf(file_.content, "tags");
      links_ = rowsOf(file_.content, "entity_tags");
    } catch (...) {
      restError = std::current_exception();
    }
  };
  const bool readHere = mode_ != Mode::ReplaceLocal && !localRead;
  SideThread worker([&] {
    convertFirst();
    if (readHere)
      convertRest();
  });
  VaultLoad local;
  try {
    if (readHere) {
      local = db_.loadAll();
    } else if (mode_ != Mode::ReplaceLocal) {
      localRead->wait();
      local = localRead->take();
    }
  } catch (...) {
    loadError = std::current_exception();
  }
  if (!readHere)
    convertRest();
  worker.join();
  for (const std::exception_ptr &error : {firstError, restError, loadError})
    if (error)
      std::rethrow_exception(error);
  // The result takes the local records it keeps and views the file's lists.
  result_ = VaultMerge::detectConflicts(std::move(local), imported_);
}

bool ImportMergeSequence::switchesKey() const {
  return db_.keySwitch().switchesTo(file_.salt, file_.key);
}

std::vector<ImportCopy> ImportMergeSequence::writeEntries(const ImportDecisions &decisions,
                                                          SQLite::Transaction &tx) {
  // Nothing differs: every file entry has a local row of its id holding the
  // same values, and every local entry is in the file. No row is written:
  // finding that out again row by row would cost as much as a load.
  if (!needsDecisions())
    return {};
  return db_.merge().applyImportDecisions(result_, decisions, imported_, &tx);
}

void ImportMergeSequence::commit(const ImportDecisions &decisions) {
  if (committed_)
    throw std::logic_error("An import is committed once.");
  committed_ = true;

  KeySwitch keys = db_.keySwitch();
  SQLite::Database &db = db_.database();
  // A switch an earlier run left half-done is settled before this one starts.
  keys.finishPending();

  const std::optional<std::string> oldKeyText = keys.storedKey();
  const bool switching = switchesKey();
  std::optional<crypto::Bytes> oldKey;
  if (switching && oldKeyText)
    oldKey = crypto::base64Decode(*oldKeyText);

  // Every write below encrypts under the file's key; the stored key changes
  // only once the transaction has committed.
  keys.setKeyOverride(file_.key);
  OverrideGuard guard{keys};
  // A whole vault rewritten in one transaction outgrows the default page
  // cache, which then spills to the file with a journal sync each time.
  const int cacheSize = db.execAndGet("PRAGMA cache_size").getInt();
  db.exec("PRAGMA cache_size = -262144");
  struct CacheGuard {
    SQLite::Database &db;
    int size;
    ~CacheGuard() {
      try {
        db.exec("PRAGMA cache_size = " + std::to_string(size));
      } catch (...) {
      }
    }
  } cacheGuard{db, cacheSize};
  std::string token;
  bool pendingWritten = false;
  try {
    VaultDatabase::WriteBatch batch(db_);
    SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
    if (mode_ == Mode::ReplaceLocal) {
      db.exec("DELETE FROM entity_tags");
      db.exec("DELETE FROM tags");
      for (EntryKind kind : kAllKinds)
        db.exec(std::string("DELETE FROM ") + kindInfo(kind).table);
    } else if (oldKey && oldKey->size() == 32) {
      keys.reencryptRows(*oldKey, file_.key);
    }
    const std::vector<ImportCopy> copies = writeEntries(decisions, tx);
    TagTable tags = db_.tags();
    if (!tagsStandAsInFile(db, tags_))
      for (const ColumnMap *row : tags_)
        tags.insertTagFromMap(*row);
    std::vector<const ColumnMap *> links = tags.linksToStoredTags(links_);
    const std::vector<ColumnMap> copied = linksOfCopies(copies, links);
    for (const ColumnMap &row : copied)
      links.push_back(&row);
    tags.insertEntityTagsFromMaps(links);

    if (switching) {
      token = keys.markPending(file_.salt, file_.key);
      pendingWritten = true;
    }
    tx.commit();
  } catch (...) {
    // The transaction has been rolled back, unless COMMIT failed after the
    // file took it: the marker tells which.
    bool tookIt = false;
    if (pendingWritten) {
      try {
        tookIt = keys.markerToken() == token;
      } catch (...) {
      }
    }
    if (!tookIt) {
      if (pendingWritten) {
        try {
          keys.dropPending();
        } catch (...) { // start-up removes it: no marker matches
        }
      }
      throw;
    }
  }

  if (!switching)
    return;
  try {
    keys.finishPending();
  } catch (...) {
    // The rows are under the new key but the key store did not take it yet:
    // this session keeps reading under it, and the next start finishes.
    guard.keep = true;
    throw VaultError("The imported key could not be stored; it is stored at the next start.");
  }
}
