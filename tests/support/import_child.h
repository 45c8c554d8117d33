#pragma once

// What the test children that import share: the vault folder under a given
// key store, the file read whole, and everything in it taken in.
#include "core/database/import_sequence.h"
#include "core/database/vault_database.h"
#include "core/platform/default_secure_store.h"
#include "support/import_decisions.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// VaultDatabase on the vault in `folder`, with `keys` behind the key store.
inline VaultDatabase &useVaultFolder(std::unique_ptr<SecureStore> keys, const char *folder) {
  setDefaultSecureStoreBackend(std::move(keys));
  VaultDatabase &db = VaultDatabase::instance();
  db.setDirectory(QString::fromLocal8Bit(folder));
  return db;
}

// The file at `path`, or nothing when it cannot be read.
inline std::optional<QByteArray> readWholeFile(const char *path) {
  QFile in(QString::fromLocal8Bit(path));
  if (!in.open(QIODevice::ReadOnly))
    return std::nullopt;
  return in.readAll();
}

// The vault file's bytes opened with `password`, as an import opens them.
inline std::optional<OpenedVaultFile> openVaultFile(VaultDatabase &db, const QByteArray &bytes,
                                                    const char *password) {
  return db.transfer().importDatabaseFromBytes(std::string_view(bytes.constData(), size_t(bytes.size())),
                                               password);
}

// Merges the opened file in with every difference decided (keepAndAddAll);
// `beforeCommit` runs once the decisions are made.
inline void takeEverythingIn(VaultDatabase &db, OpenedVaultFile file,
                             const std::function<void()> &beforeCommit = {}) {
  ImportMergeSequence sequence(db, std::move(file));
  const ImportDecisions decisions = keepAndAddAll(sequence.result());
  if (beforeCommit)
    beforeCommit();
  sequence.commit(decisions);
}
