/*
 * Sorts an exception into a VaultErrorKind by its dynamic type and, for SQLite exceptions, by its
 * extended and primary result codes.
 */
#include "core/providers/vault_error_kind.h"

#include "core/platform/secure_store.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

// A key-store error gives a kind only when the store is locked. Any other key-store reason, and
// any exception that is neither type, gives none.
std::optional<VaultErrorKind> vaultErrorKind(const std::exception &e) {
  if (const auto *store = dynamic_cast<const SecureStoreError *>(&e))
    return store->reason() == SecureStoreError::Reason::Locked ? std::optional(VaultErrorKind::KeyStoreLocked)
                                                               : std::nullopt;
  const auto *db = dynamic_cast<const SQLite::Exception *>(&e);
  if (!db)
    return std::nullopt;
  const int extended = db->getExtendedErrorCode();
  // The extended code is checked first because unique and primary-key violations share the primary
  // constraint code with other constraint failures, which fall through to Other.
  if (extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY)
    return VaultErrorKind::UniqueViolation;
  switch (db->getErrorCode()) {
  case SQLITE_BUSY:
  case SQLITE_LOCKED:
    return VaultErrorKind::Busy;
  case SQLITE_FULL:
    return VaultErrorKind::Full;
  case SQLITE_CORRUPT:
  case SQLITE_NOTADB:
    return VaultErrorKind::Corrupt;
  default:
    return VaultErrorKind::Other;
  }
}
