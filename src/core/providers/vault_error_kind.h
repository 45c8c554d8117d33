#pragma once

#include <exception>
#include <optional>

// What kind of failure of the database engine (or of the key store) an
// exception is, for the window to word it without naming either.
enum class VaultErrorKind {
  UniqueViolation, // a second row with a value that must be unique
  Busy,            // another connection holds the file
  Full,            // the disk is full
  Corrupt,         // the file is damaged or no database
  KeyStoreLocked,  // the OS key store is there but locked: the user can unlock it
  Other,
};

// None when `e` is no failure of the engine, nor a locked key store.
std::optional<VaultErrorKind> vaultErrorKind(const std::exception &e);
