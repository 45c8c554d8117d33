/*
 * Static pass-throughs to the VaultDatabase singleton, holding no state of their own. Only
 * loadAllOrFailures adds logic: it turns a thrown load into a result whose kinds all carry the
 * error. find is instantiated for each kind in QUORV_ENTRY_KINDS.
 */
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

void VaultService::create() {
  vault().createDatabase();
}

bool VaultService::fileMissingOrEmpty() {
  return vault().fileMissingOrEmpty();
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
  return vault().entryCount();
}

void VaultService::refuseCommitsWhen(const std::atomic<bool> *stop) {
  vault().refuseCommitsWhen(stop);
}

VaultLoad VaultService::loadAll() {
  return vault().loadAll();
}

VaultLoad VaultService::loadAllOrFailures() {
  VaultLoad load;
  try {
    load = loadAll();
  } catch (...) {
    // Any exception, a failure to open the file included, is captured and handed to failAll, so
    // callers read each kind's failure from the result instead of catching.
    load.failAll(std::current_exception());
  }
  return load;
}

template <class R> std::optional<R> VaultService::find(const std::string &id) {
  return vault().entries<R>().find(id);
}
// The template body lives only in this file, so each kind's find must be instantiated here for
// other files to link against it.
#define QUORV_VAULT_FIND(kind, R) template std::optional<R> VaultService::find<R>(const std::string &);
QUORV_ENTRY_KINDS(QUORV_VAULT_FIND)
#undef QUORV_VAULT_FIND

int VaultService::deleteCredential(const std::string &id) {
  return vault().entries<Credential>().remove(id);
}

VaultTransfer VaultService::transfer() {
  return vault().transfer();
}

std::shared_ptr<ImportMergeSequence>
VaultService::startImport(OpenedVaultFile file, ImportMergeSequence::Mode mode, VaultPreload *localRead) {
  // The sequence is built on the database singleton and takes the opened file by move; localRead
  // is passed through as given.
  return std::make_shared<ImportMergeSequence>(vault(), std::move(file), mode, localRead);
}
