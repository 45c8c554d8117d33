#include "core/providers/vault_service.h"

#include "core/database/vault_database.h"

namespace {
VaultDatabase &vault() {
  return VaultDatabase::instance();
}
} // namespace

void VaultService::open() {
  vault().initDatabase();
}

void VaultService::close() {
  vault().closeDatabase();
}

void VaultService::deleteFile() {
  vault().deleteDatabaseFile();
}

QString VaultService::moveAside() {
  return vault().moveDatabaseAside();
}

QString VaultService::path() {
  return vault().databasePath();
}

bool VaultService::holdsEntries() {
  return vault().holdsEntries();
}

std::optional<int64_t> VaultService::entryCount() {
  std::string sql = "SELECT ";
  for (EntityKind kind : kAllKinds)
    sql += std::string(kind == kAllKinds[0] ? "" : " + ") + "(SELECT COUNT(*) FROM " + kindInfo(kind).table +
           ")";
  SQLite::Statement q(vault().database(), sql + " AS total");
  if (!q.executeStep() || q.getColumn(0).isNull())
    return std::nullopt;
  return q.getColumn(0).getInt64();
}

SQLite::Database &VaultService::database() {
  return vault().database();
}

VaultLoad VaultService::loadAll() {
  return vault().loadAll();
}

std::optional<Credential> VaultService::findCredential(const std::string &id) {
  return vault().entries<Credential>().find(id);
}

int VaultService::deleteCredential(const std::string &id) {
  return vault().entries<Credential>().remove(id);
}

VaultTransfer VaultService::transfer() {
  return vault().transfer();
}

std::shared_ptr<ImportMergeSequence>
VaultService::startImport(OpenedVaultFile file, ImportMergeSequence::Mode mode, VaultPreload *localRead) {
  return std::make_shared<ImportMergeSequence>(vault(), std::move(file), mode, localRead);
}
