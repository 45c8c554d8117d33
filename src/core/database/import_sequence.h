#pragma once

#include "core/database/import_merge.h"
#include "core/database/vault_file.h"

#include <vector>

class VaultDatabase;
class VaultPreload;
namespace SQLite {
class Transaction;
}

// The merge every import ends with (home screen, creation page, sync
// receiving): the file's entries compared with the local ones, the user's
// decisions, the writes, the file's tags and links, and the file's key made
// the vault's master key.
//
// It runs in two calls around the conflict page. The constructor builds the
// kinds' lists and compares them; it writes nothing. commit() writes
// everything in one SQLite transaction: the local rows encrypted anew under
// the file's key (or, replacing, every local row deleted), the decisions or
// the upserts, the tags and links. The file's salt and key are stored at its
// commit, through a pending entry that start-up finishes or undoes, so a
// failure or a kill leaves the old rows under the old key or the new rows
// under the new key, never a mix. Dropping the sequence without commit() (the
// conflict page was left) changes nothing.
class ImportMergeSequence {
public:
  enum class Mode {
    Merge,        // compare with the local entries and keep what is decided
    ReplaceLocal, // compare with an empty vault; commit() wipes the local tables
  };

  // Throws ConversionError when a list or an element has the wrong shape,
  // and whatever reading the local entries throws. `localRead`, when given,
  // is a read of the local entries started before the file was opened (so
  // the two overlap); it is waited for and taken instead of reading again.
  ImportMergeSequence(VaultDatabase &db, OpenedVaultFile file, Mode mode = Mode::Merge,
                      VaultPreload *localRead = nullptr);

  const ImportConflictResult &result() const { return result_; }
  // True when the conflict page must decide before commit().
  bool needsDecisions() const { return result_.hasConflicts(); }
  // Whether commit() replaces the stored salt and key.
  bool switchesKey() const;
  Mode mode() const { return mode_; }

  // Writes the import. `decisions` are the conflict page's, keyed by the
  // records of result(); they are not looked at when nothing differs. On any
  // failure everything is rolled back, the stored salt and key stay as they
  // were, and the failure is thrown again. Call it once.
  void commit(const ImportDecisions &decisions = {});

  ImportMergeSequence(const ImportMergeSequence &) = delete;
  ImportMergeSequence &operator=(const ImportMergeSequence &) = delete;

private:
  std::vector<ImportCopy> writeEntries(const ImportDecisions &decisions, SQLite::Transaction &tx);

  VaultDatabase &db_;
  OpenedVaultFile file_;
  Mode mode_;
  // Never changed once built: result_ views their records, and the decisions
  // are keyed by them.
  EntryLists imported_;
  std::vector<const ColumnMap *> tags_;
  std::vector<const ColumnMap *> links_;
  ImportConflictResult result_;
  bool committed_ = false;
};
