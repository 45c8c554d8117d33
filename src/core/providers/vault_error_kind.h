#pragma once

#include <exception>
#include <optional>

// What kind of failure of the database engine an exception is, for the
// window to word it without naming the engine.
enum class VaultErrorKind {
  UniqueViolation, // a second row with a value that must be unique
  Busy,            // another connection holds the file
  Full,            // the disk is full
  Corrupt,         // the file is damaged or no database
  Other,
};

// None when `e` is no failure of the engine.
std::optional<VaultErrorKind> vaultErrorKind(const std::exception &e);
