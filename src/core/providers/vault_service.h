#pragma once

#include "core/database/import_sequence.h"
#include "core/database/vault_preload.h"
#include "core/database/vault_read.h"
#include "core/database/vault_transfer.h"
#include "core/model/entry_kinds.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// What the window asks of the vault beside the entry and tag stores: the
// file itself (open, close, delete, keep aside), the full load, the
// transfer, and the start of an import's merge. The window reaches the vault
// database only through here and the stores.
class VaultService {
public:
  // Opens the file (and creates the schema) when it is not open. While a
  // key is stored, a missing or empty file is refused and left as it is.
  static void open();
  // Opens the file of a vault being made now, a new one where none is.
  static void create();
  // Whether the file is missing or holds no byte.
  static bool fileMissingOrEmpty();
  static void close();
  static void deleteFile();
  // Renames the file to a dated name beside it; gives that name, or "".
  static QString moveAside();
  static QString path();
  // Whether the vault holds any entry or tag.
  static bool holdsEntries();
  // The number of entries of every kind; none when the count gives no value.
  static std::optional<int64_t> entryCount();
  // Once `stop` reads true, whatever a long work still commits is refused
  // and rolled back; null lifts it. See VaultDatabase::refuseCommitsWhen.
  static void refuseCommitsWhen(const std::atomic<bool> *stop);

  // Every kind at once; see VaultDatabase::loadAll.
  static VaultLoad loadAll();
  // The same, never throwing: when the file does not open, every kind fails
  // with that error, as its own load would.
  static VaultLoad loadAllOrFailures();
  // The one entry of the kind the vault holds with the id, read anew.
  template <class R> static std::optional<R> find(const std::string &id);
  // Deletes the credential's row; the stores are not told.
  static int deleteCredential(const std::string &id);

  static VaultTransfer transfer();
  // The merge of an opened file; see ImportMergeSequence.
  static std::shared_ptr<ImportMergeSequence>
  startImport(OpenedVaultFile file, ImportMergeSequence::Mode mode, VaultPreload *localRead);
};
