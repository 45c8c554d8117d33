#pragma once

// What the test children that import share: the vault folder under a given
// key store, the file read whole, and everything in it taken in.
#include "core/database/credentials_db_helper.h"
#include "core/database/import_sequence.h"
#include "core/platform/secure_store.h"
#include "support/import_decisions.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// DBHelper on the vault in `folder`, with `keys` behind the key store.
inline DBHelper &useVaultFolder(std::unique_ptr<SecureStore> keys, const char *folder) {
  setDefaultSecureStoreBackend(std::move(keys));
  DBHelper &db = DBHelper::instance();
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
inline std::optional<OpenedVaultFile> openVaultFile(DBHelper &db, const QByteArray &bytes,
                                                    const char *password) {
  return db.importDatabaseFromBytes(std::string_view(bytes.constData(), size_t(bytes.size())), password);
}

// Merges the opened file in with every difference decided (keepAndAddAll);
// `beforeCommit` runs once the decisions are made.
inline void takeEverythingIn(DBHelper &db, OpenedVaultFile file,
                             const std::function<void()> &beforeCommit = {}) {
  ImportMergeSequence sequence(db, std::move(file));
  const ImportDecisions decisions = keepAndAddAll(sequence.result());
  if (beforeCommit)
    beforeCommit();
  sequence.commit(decisions);
}
