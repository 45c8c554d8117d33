#pragma once

#include "core/database/vault_read.h"
#include "core/model/entry_kinds.h"

#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

// One entry that collides with a local one: same id, or same natural key,
// but different contents.
template <class R> struct ConflictRecord {
  R local;
  R imported;
};

// The decisions of the conflict page.
enum class ConflictResolutionAction { keepLocal, overwriteWithImported, keepBoth };
enum class PresenceResolutionAction { keep, remove, add, ignore };

// "ConflictResolutionAction.keepLocal" and the like.
std::string toString(ConflictResolutionAction action);
std::string toString(PresenceResolutionAction action);

// What one kind's detection found. `conflictSource[i]` and
// `importedOnlySource[i]` are the positions, in the imported list that was
// compared, of conflicts[i].imported and importedOnly[i].
template <class R> struct KindConflicts {
  std::vector<ConflictRecord<R>> conflicts;
  std::vector<R> localOnly;
  std::vector<R> importedOnly;
  std::vector<size_t> conflictSource;
  std::vector<size_t> importedOnlySource;
  size_t importedCount = 0; // the length of the imported list compared
};

// Every difference between a vault file's entries and the local ones.
// Decisions are keyed by the addresses of the records held here, so the
// result can be moved but not copied, and its lists are never changed once
// it has been built.
class ImportConflictResult {
public:
  ImportConflictResult() = default;
  ImportConflictResult(ImportConflictResult &&) = default;
  ImportConflictResult &operator=(ImportConflictResult &&) = default;
  ImportConflictResult(const ImportConflictResult &) = delete;
  ImportConflictResult &operator=(const ImportConflictResult &) = delete;

  const std::vector<ConflictRecord<Credential>> &credentialConflicts() const {
    return of<Credential>().conflicts;
  }
  const std::vector<ConflictRecord<DatabaseAccess>> &databaseConflicts() const {
    return of<DatabaseAccess>().conflicts;
  }
  const std::vector<ConflictRecord<Note>> &noteConflicts() const { return of<Note>().conflicts; }
  const std::vector<ConflictRecord<Token>> &tokenConflicts() const { return of<Token>().conflicts; }
  const std::vector<ConflictRecord<ServerAccess>> &serverConflicts() const {
    return of<ServerAccess>().conflicts;
  }
  const std::vector<Credential> &localOnlyCredentials() const { return of<Credential>().localOnly; }
  const std::vector<Credential> &importedOnlyCredentials() const { return of<Credential>().importedOnly; }
  const std::vector<DatabaseAccess> &localOnlyDatabases() const { return of<DatabaseAccess>().localOnly; }
  const std::vector<DatabaseAccess> &importedOnlyDatabases() const {
    return of<DatabaseAccess>().importedOnly;
  }
  const std::vector<Note> &localOnlyNotes() const { return of<Note>().localOnly; }
  const std::vector<Note> &importedOnlyNotes() const { return of<Note>().importedOnly; }
  const std::vector<Token> &localOnlyTokens() const { return of<Token>().localOnly; }
  const std::vector<Token> &importedOnlyTokens() const { return of<Token>().importedOnly; }
  const std::vector<ServerAccess> &localOnlyServers() const { return of<ServerAccess>().localOnly; }
  const std::vector<ServerAccess> &importedOnlyServers() const { return of<ServerAccess>().importedOnly; }

  // True when any of the fifteen lists is not empty.
  bool hasConflicts() const;

  template <class R> const KindConflicts<R> &of() const { return std::get<KindConflicts<R>>(kinds_); }

private:
  friend class VaultMerge;
  template <class R> KindConflicts<R> &mutableOf() { return std::get<KindConflicts<R>>(kinds_); }

  std::tuple<KindConflicts<Credential>, KindConflicts<DatabaseAccess>, KindConflicts<Note>,
             KindConflicts<Token>, KindConflicts<ServerAccess>>
      kinds_;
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
  size_t presenceCount() const { return presence_.size(); }

private:
  std::unordered_map<const void *, ConflictResolutionAction> conflicts_;
  std::unordered_map<const void *, PresenceResolutionAction> presence_;
};

class VaultDatabase;
namespace SQLite {
class Transaction;
}

// The import merge. detectConflicts writes nothing; `againstEmptyVault`
// compares with no local entries at all (a vault about to be replaced).
// applyImportDecisions takes the result, its decisions and the same list
// objects, and writes in one transaction: its own, or `outer` when the
// caller holds one open (the caller then commits, or rolls back by dropping
// it).
class VaultMerge {
public:
  explicit VaultMerge(VaultDatabase &db) : db_(db) {}

  ImportConflictResult detectConflicts(const std::vector<Credential> &credentials,
                                       const std::vector<DatabaseAccess> &databases,
                                       const std::vector<Note> &notes,
                                       const std::vector<ServerAccess> &servers,
                                       const std::vector<Token> &tokens, bool againstEmptyVault = false);
  // The same against local entries already loaded: a kind's load error is
  // thrown, in the kinds' order, as reading that kind would throw it.
  static ImportConflictResult
  detectConflicts(const VaultLoad &local, const std::vector<Credential> &credentials,
                  const std::vector<DatabaseAccess> &databases, const std::vector<Note> &notes,
                  const std::vector<ServerAccess> &servers, const std::vector<Token> &tokens);
  void applyImportDecisions(const ImportConflictResult &result, const ImportDecisions &decisions,
                            const std::vector<Credential> &credentials,
                            const std::vector<DatabaseAccess> &databases, const std::vector<Note> &notes,
                            const std::vector<ServerAccess> &servers, const std::vector<Token> &tokens,
                            SQLite::Transaction *outer = nullptr);

private:
  template <class R>
  static void detectKind(const std::vector<R> &local, const std::vector<R> &imported, KindConflicts<R> &out);
  template <class R>
  void applyKind(const KindConflicts<R> &found, const ImportDecisions &decisions,
                 const std::vector<R> &imported);

  VaultDatabase &db_;
};

namespace import_merge {

// lower(serviceName) + "|" + lower(username) and the like; lower-casing is
// Unicode's, independent of the locale.
template <class R> std::string naturalKey(const R &entry);

// Every field equal, the id included; texts compared exactly.
template <class R> bool sameEntry(const R &a, const R &b);

} // namespace import_merge
