#include "core/database/vault_read.h"

#include "core/database/entry_rows.h"
#include "core/model/entry_kinds.h"
#include "core/platform/heap_pages.h"
#include "core/platform/side_thread.h"

#include <algorithm>
#include <array>
#include <latch>
#include <memory>
#include <span>
#include <thread>

using namespace entry_rows;

namespace vault_read {

namespace {

// The kinds in the order forEachEntryKind gives them.
constexpr size_t kKinds = kKindCount;
std::array<const char *, kKinds> entityTypes() {
  std::array<const char *, kKinds> types{};
  size_t k = 0;
  forEachEntryKind([&]<class R>() { types[k++] = R::info().entityType; });
  return types;
}

// Every link of the kinds whose tag exists, in the order the links were
// made, with the tag names: read once for a full load, before the records are
// known, so the join itself needs no SQL. A link of another type is passed over.
struct LinkRows {
  struct Link {
    uint32_t idStart, idSize; // the entity id, in `ids`
    uint32_t tag;             // in `tagNames`
    uint32_t kind;            // in forEachEntryKind's order
  };
  std::vector<std::string> tagNames;
  std::string ids;
  std::vector<Link> links;

  void read(SQLite::Database &db) {
    std::unordered_map<std::string, uint32_t, TextHash, std::equal_to<>> tagIndex;
    SQLite::Statement tags(db, "SELECT id, name FROM tags");
    while (tags.executeStep())
      if (tagIndex.try_emplace(tags.getColumn(0).getString(), static_cast<uint32_t>(tagNames.size())).second)
        tagNames.push_back(tags.getColumn(1).getString());

    const std::array<const char *, kKinds> types = entityTypes();
    std::array<std::string_view, kKinds> typeNames;
    for (size_t k = 0; k < kKinds; ++k)
      typeNames[k] = types[k];
    // The largest row id bounds the count, and costs no scan.
    const auto most = static_cast<size_t>(
        std::clamp<int64_t>(db.execAndGet("SELECT max(rowid) FROM entity_tags").getInt64(), 0, 1 << 22));
    links.reserve(most);
    ids.reserve(most * 26); // ULIDs
    RowQuery q(db, "SELECT entity_id, tag_id, entity_type FROM entity_tags ORDER BY rowid");
    while (q.step()) {
      const std::string_view type = columnText(q.get(), 2);
      const auto kind = std::find(typeNames.begin(), typeNames.end(), type);
      if (kind == typeNames.end())
        continue;
      const auto tag = tagIndex.find(columnText(q.get(), 1));
      if (tag == tagIndex.end())
        continue;
      const std::string_view id = columnText(q.get(), 0);
      links.push_back({static_cast<uint32_t>(ids.size()), static_cast<uint32_t>(id.size()), tag->second,
                       static_cast<uint32_t>(kind - typeNames.begin())});
      ids += id;
    }
  }

  // Into the k-th kind's records, which `kind` indexes.
  void joinInto(KindLinks &kind, size_t k) const {
    for (const Link &l : links)
      if (l.kind == k)
        kind.add(std::string_view(ids).substr(l.idStart, l.idSize), tagNames[l.tag]);
  }
};

// The task that reads the links, after those of the kinds.
constexpr size_t kLinkTask = kKinds;

using TaskOrder = std::array<size_t, kKinds + 1>;

// The tasks by the kinds' readAt, the links' among them.
const TaskOrder &tasksLongestFirst() {
  static const TaskOrder order = [] {
    TaskOrder tasks;
    for (size_t t = 0; t < tasks.size(); ++t)
      tasks[t] = t;
    const auto readAt = [](size_t t) {
      return t == kLinkTask ? kLinksReadAt : kindInfo(kAllKinds[t]).readAt;
    };
    std::stable_sort(tasks.begin(), tasks.end(), [&](size_t a, size_t b) { return readAt(a) < readAt(b); });
    return tasks;
  }();
  return order;
}

// The links, then the kinds in their order.
const TaskOrder &tasksInOrder() {
  static const TaskOrder order = [] {
    TaskOrder tasks;
    tasks[0] = kLinkTask;
    for (size_t k = 0; k < kKinds; ++k)
      tasks[k + 1] = k;
    return tasks;
  }();
  return order;
}

} // namespace

namespace {

VaultLoad readVaultWith(SQLite::Database &db, FieldDecryptor &cipher, const std::atomic<bool> *stop,
                        const KindRead *kindRead) {
  VaultLoad load;
  LinkRows linkRows;
  std::exception_ptr linkError;
  std::atomic<bool> stopped{false};
  std::array<KindLinks, kKinds> links; // each kind's, indexed by its task

  // First the kinds and the links: a task each, that the threads take in
  // turn, the longer ones first. A kind that fails keeps its error; the
  // others go on. Read in order, the links come first, and each kind takes
  // its tags as soon as both it and they are read.
  const std::span<const size_t> order =
      kindRead ? std::span<const size_t>(tasksInOrder()) : tasksLongestFirst();
  std::latch linksRead(1);
  std::atomic<size_t> next{0};
  auto read = [&](SQLite::Database &conn, FieldDecryptor &dec) {
    for (size_t t; !stopped.load() && (t = next.fetch_add(1)) < order.size();) {
      if (order[t] == kLinkTask) {
        try {
          linkRows.read(conn);
        } catch (...) {
          linkError = std::current_exception();
        }
        linksRead.count_down();
        continue;
      }
      withEntryKind(order[t], [&]<class R>() {
        auto &part = load.part<R>();
        try {
          UnreadRows unread;
          part.entries = readKind<R>(conn, dec, stop, &unread);
          part.unreadRows = unread.count;
          part.unreadError = unread.first;
        } catch (const LoadStopped &) {
          stopped.store(true);
        } catch (...) {
          part.error = std::current_exception();
        }
        if (!part.entries.empty())
          links[order[t]].index(part.entries, R::info().entityType);
        if (!kindRead)
          return;
        linksRead.wait();
        if (!part.entries.empty()) {
          try {
            if (linkError)
              std::rethrow_exception(linkError);
            linkRows.joinInto(links[order[t]], order[t]);
            links[order[t]].apply(part.entries);
          } catch (...) {
            // As the full load: a kind with entries fails with its tags.
            part.entries = std::vector<R>();
            part.error = std::current_exception();
          }
        }
        (*kindRead)(order[t], load);
      });
    }
  };
  // Then, once everything is read, each kind's tags go into its records, a
  // kind per task.
  std::atomic<size_t> nextJoin{0};
  auto join = [&] {
    if (kindRead || stopped.load() || linkError)
      return;
    for (size_t k; (k = nextJoin.fetch_add(1)) < kKinds;)
      withEntryKind(k, [&]<class R>() {
        if (!links[k].entityType)
          return;
        linkRows.joinInto(links[k], k);
        links[k].apply(load.part<R>().entries);
      });
  };

  // The other threads each have their own read-only connection and
  // decryptor. They are left out when this connection holds an open
  // transaction (another connection would not see its writes), is no file,
  // or the key cannot be read up front (the kinds then report that as each
  // one's read would). Read in order, the kinds wait on one another, so more
  // threads keep the work flowing where there are cores for them.
  const size_t helpers = kindRead ? std::clamp<size_t>(std::thread::hardware_concurrency() / 2, 1, 3) : 1;
  std::vector<FieldDecryptor> twins;
  std::string path;
  sqlite3 *handle = db.getHandle();
  const char *file = sqlite3_db_filename(handle, "main");
  if (sqlite3_get_autocommit(handle) != 0 && file && *file) {
    try {
      for (size_t i = 0; i < helpers; ++i)
        twins.push_back(cipher.twin());
      path = file;
    } catch (...) {
      twins.clear();
    }
  }
  // The records take about as many bytes as the file; each thread gets room
  // for all of them, which costs only address space where it is not used.
  size_t fileBytes = 0;
  try {
    fileBytes = static_cast<size_t>(db.execAndGet("PRAGMA page_count").getInt64()) *
                static_cast<size_t>(db.execAndGet("PRAGMA page_size").getInt64());
  } catch (const std::exception &) {
    // A file that cannot say its size fails in the kinds' reads below.
  }
  std::latch readDone(static_cast<std::ptrdiff_t>(helpers + 1)); // every thread has read all it will
  // A helper that got no thread of its own is counted as done and, run late
  // at its join, does nothing.
  std::vector<std::unique_ptr<std::atomic<bool>>> late;
  std::vector<std::unique_ptr<SideThread>> threads;
  for (size_t i = 0; i < twins.size(); ++i) {
    std::atomic<bool> *skip = late.emplace_back(std::make_unique<std::atomic<bool>>(false)).get();
    threads.push_back(std::make_unique<SideThread>([&, i, skip] {
      if (skip->load())
        return;
      try {
        preferHugePagesForNextAllocations(fileBytes);
        // Only this thread uses it: no lock around each call.
        SQLite::Database conn(path, SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX);
        conn.setBusyTimeout(kBusyTimeoutMs);
        // It reads each page once: a small cache is enough, and spares a
        // fresh process the memory of a full one.
        conn.exec("PRAGMA cache_size = -256");
        read(conn, twins[i]);
      } catch (...) {
        // Not opened: the other threads read everything.
      }
      readDone.arrive_and_wait();
      join();
    }));
    if (!threads.back()->started()) {
      skip->store(true);
      readDone.count_down();
    }
  }
  for (size_t i = threads.size(); i < helpers; ++i)
    readDone.count_down();
  std::exception_ptr error;
  try {
    preferHugePagesForNextAllocations(fileBytes);
    read(db, cipher);
  } catch (...) {
    error = std::current_exception();
  }
  readDone.arrive_and_wait();
  try {
    if (!error)
      join();
  } catch (...) {
    error = std::current_exception();
  }
  for (const auto &t : threads)
    if (std::exception_ptr e = t->join(); !error)
      error = e;
  if (error)
    std::rethrow_exception(error);
  if (stopped.load())
    return VaultLoad();
  if (linkError)
    // As each kind's own read would: every kind with entries fails.
    forEachEntryKind([&]<class R>() {
      auto &part = load.part<R>();
      if (!part.entries.empty()) {
        part.entries = std::vector<R>();
        part.error = linkError;
      }
    });
  return load;
}

} // namespace

VaultLoad readVault(SQLite::Database &db, FieldDecryptor &cipher, const std::atomic<bool> *stop) {
  return readVaultWith(db, cipher, stop, nullptr);
}

VaultLoad readKindsInOrder(SQLite::Database &db, FieldDecryptor &cipher, const KindRead &kindRead) {
  return readVaultWith(db, cipher, nullptr, &kindRead);
}

} // namespace vault_read
