#pragma once

#include "core/database/vault_read.h"
#include "core/model/entry_kinds.h"

#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

// One entry that collides with a local one: same id, or same natural key,
// but different contents. It views the two records, it holds neither: the
// local one is the result's, the imported one is in the list compared.
template <class R> struct ConflictRecord {
  const R &local;
  const R &imported;
};

// A list of records held elsewhere, read as a list of the records
// themselves (their addresses are what decisions are keyed by).
template <class R> class RecordRefs {
public:
  class const_iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = R;
    using difference_type = std::ptrdiff_t;
    using pointer = const R *;
    using reference = const R &;
    const_iterator() = default;
    reference operator*() const { return **at_; }
    pointer operator->() const { return *at_; }
    const_iterator &operator++() {
      ++at_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++at_;
      return before;
    }
    bool operator==(const const_iterator &) const = default;

  private:
    friend class RecordRefs;
    explicit const_iterator(typename std::vector<const R *>::const_iterator at) : at_(at) {}
    typename std::vector<const R *>::const_iterator at_;
  };

  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const R &operator[](size_t i) const { return *items_[i]; }
  const_iterator begin() const { return const_iterator(items_.begin()); }
  const_iterator end() const { return const_iterator(items_.end()); }

private:
  friend class VaultMerge;
  std::vector<const R *> items_;
};

// The decisions of the conflict page.
enum class ConflictResolutionAction { keepLocal, overwriteWithImported, keepBoth };
enum class PresenceResolutionAction { keep, remove, add, ignore };

// "ConflictResolutionAction.keepLocal" and the like.
std::string toString(ConflictResolutionAction action);
std::string toString(PresenceResolutionAction action);

// What one kind's detection found. `conflictSource[i]` and
// `importedOnlySource[i]` are the positions, in the imported list that was
// compared, of conflicts[i].imported and importedOnly[i]. The local records
// the lists view are in `localRecords`, each once, taken from the local read;
// the imported ones are those of the list compared.
template <class R> struct KindConflicts {
  KindConflicts() = default;
  KindConflicts(KindConflicts &&) = default;
  KindConflicts &operator=(KindConflicts &&) = default;
  KindConflicts(const KindConflicts &) = delete; // a copy would view the original's records
  KindConflicts &operator=(const KindConflicts &) = delete;

  std::vector<ConflictRecord<R>> conflicts;
  RecordRefs<R> localOnly;
  RecordRefs<R> importedOnly;
  std::vector<size_t> conflictSource;
  std::vector<size_t> importedOnlySource;
  size_t importedCount = 0; // the length of the imported list compared
  std::vector<R> localRecords;
};

// Every difference between a vault file's entries and the local ones.
// Decisions are keyed by the addresses of the records viewed here: the local
// ones the result holds, and the imported ones of the lists compared, which
// must outlive the result and stay as they are. So the result can be moved
// but not copied, and its lists are never changed once it has been built.
class ImportConflictResult {
public:
  ImportConflictResult() = default;
  ImportConflictResult(ImportConflictResult &&) = default;
  ImportConflictResult &operator=(ImportConflictResult &&) = default;
  ImportConflictResult(const ImportConflictResult &) = delete;
  ImportConflictResult &operator=(const ImportConflictResult &) = delete;

  // True when any kind's three lists is not empty.
  bool hasConflicts() const;

  template <class R> const KindConflicts<R> &of() const { return std::get<KindConflicts<R>>(kinds_); }

private:
  friend class VaultMerge;
  template <class R> KindConflicts<R> &mutableOf() { return std::get<KindConflicts<R>>(kinds_); }

  KindTuple<KindConflicts> kinds_;
};

// The decision map: from each ConflictRecord, and from each one-sided entry,
// of one ImportConflictResult to its decision. Keys are the objects
// themselves (their addresses), never equal contents.
class ImportDecisions {
public:
  template <class R> void set(const ConflictRecord<R> &record, ConflictResolutionAction action) {
    conflicts_[&record] = action;
  }
  template <class R> void set(const R &entry, PresenceResolutionAction action) { presence_[&entry] = action; }

  template <class R>
  std::optional<ConflictResolutionAction> conflictAction(const ConflictRecord<R> &record) const {
    auto it = conflicts_.find(&record);
    return it == conflicts_.end() ? std::nullopt : std::optional(it->second);
  }
  template <class R> std::optional<PresenceResolutionAction> presenceAction(const R &entry) const {
    auto it = presence_.find(&entry);
    return it == presence_.end() ? std::nullopt : std::optional(it->second);
  }
  size_t size() const { return conflicts_.size() + presence_.size(); }
  size_t conflictCount() const { return conflicts_.size(); }

private:
  std::unordered_map<const void *, ConflictResolutionAction> conflicts_;
  std::unordered_map<const void *, PresenceResolutionAction> presence_;
};

// The imported lists a merge compares, one per kind, held by the caller:
// the result views their records. A list given as {} is an empty one.
template <class R> using ImportedList = const std::vector<R> &;
using ImportedLists = KindTuple<ImportedList>;

// A copy that "keep both" made of an imported entry: the copy's id, and the
// type and id of the entry it copies, whose links it takes.
struct ImportCopy {
  const char *entityType;
  std::string of;
  std::string id;
};

class VaultDatabase;
namespace SQLite {
class Transaction;
}

// The import merge. detectConflicts writes nothing; `againstEmptyVault`
// compares with no local entries at all (a vault about to be replaced). Its
// result views the imported lists given, which must outlive it unchanged.
// applyImportDecisions takes the result, its decisions and the same list
// objects, and writes in one transaction: its own, or `outer` when the
// caller holds one open (the caller then commits, or rolls back by dropping
// it). It gives back the copies it made.
class VaultMerge {
public:
  explicit VaultMerge(VaultDatabase &db) : db_(db) {}

  ImportConflictResult detectConflicts(const ImportedLists &imported, bool againstEmptyVault = false);
  // The same against local entries already loaded: a kind's load error is
  // thrown, in the kinds' order, as reading that kind would throw it. The
  // records the result keeps are moved out of `local`, and each kind's list
  // is let go once compared.
  static ImportConflictResult detectConflicts(VaultLoad &&local, const ImportedLists &imported);
  std::vector<ImportCopy> applyImportDecisions(const ImportConflictResult &result,
                                               const ImportDecisions &decisions,
                                               const ImportedLists &imported,
                                               SQLite::Transaction *outer = nullptr);

private:
  template <class R>
  static void detectKind(std::vector<R> &local, const std::vector<R> &imported, KindConflicts<R> &out);
  template <class R>
  void applyKind(const KindConflicts<R> &found, const ImportDecisions &decisions,
                 const std::vector<R> &imported, std::vector<ImportCopy> &copies);

  VaultDatabase &db_;
};

namespace import_merge {

// lower(serviceName) + "|" + lower(username) and the like; lower-casing is
// Unicode's, independent of the locale.
template <class R> std::string naturalKey(const R &entry);

// Every field equal, the id included; texts compared exactly.
template <class R> bool sameEntry(const R &a, const R &b);

} // namespace import_merge
