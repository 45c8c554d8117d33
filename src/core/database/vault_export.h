// The export: the vault file of a vault, built from its rows.
#pragma once

#include "core/crypto/encryption_helper.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <optional>
#include <string>

namespace vault_export {

// The vault file of the vault open on `db`, its fields read with `cipher`,
// sealed under the key `password` derives from `salt`. Nothing when that key
// is not `storedKey` (base64), or on any failure. The kinds are read, written
// and sealed as a pipeline: each kind's list is written as soon as it is
// read and sealed as soon as the ones before it are. `unreadable`, when
// given, receives how many entries the file holds without all their fields
// (a field that did not decrypt goes as "") or leaves out (a row that could
// not be read).
std::optional<std::string> build(SQLite::Database &db, FieldDecryptor &cipher, const std::string &salt,
                                 const std::optional<std::string> &storedKey, const std::string &password,
                                 size_t *unreadable = nullptr);

} // namespace vault_export
