/*
 * Builds a vault export's bytes and reads and opens an import file's bytes, checked against the
 * salt and derived key the key store holds. exportDatabaseToBytes works on the vault's own
 * connection and key store. exportFileToBytes opens its own read-only connection and takes the
 * keys as arguments. PreparedExport reads those keys first through prepareFileExport, so its run()
 * needs neither the connection nor the store.
 */
#include "core/database/vault_transfer.h"

#include "core/database/entry_rows.h"
#include "core/database/vault_database.h"
#include "core/database/vault_export.h"

#include <QFile>

std::optional<std::string> VaultTransfer::exportDatabaseToBytes(const std::string &password,
                                                                size_t *unreadable) {
  try {
    const auto salt = keys_.read(kSaltKey);
    // With no salt there is no export; a missing derived key is passed on to build as it is.
    if (!salt)
      return std::nullopt;
    const auto stored = keys_.read(kDerivedKey);
    FieldDecryptor cipher = cipher_.decryptor();
    return vault_export::build(db_.database(), cipher, *salt, stored, password, unreadable);
  } catch (const std::exception &) {
    return std::nullopt;
  }
}

std::optional<std::string> VaultTransfer::exportFileToBytes(const QString &databasePath,
                                                            const std::string &salt,
                                                            const std::optional<std::string> &storedKey,
                                                            const std::string &password, size_t *unreadable) {
  try {
    // Without the stored key the fields cannot be decrypted, so there is nothing to export.
    if (!storedKey)
      return std::nullopt;
    // The fields decrypt under the stored key; the export seals only when
    // the password's key is that one.
    std::optional<crypto::Bytes> key = crypto::base64Decode(*storedKey);
    if (!key)
      return std::nullopt;
    // An empty store: the decryptor gets the key directly, so this path never reads the real key
    // store.
    MemorySecureStore noStore;
    FieldDecryptor cipher(noStore, *key);
    crypto::wipe(*key);
    // The busy timeout makes a write on another connection wait here rather than fail the export.
    SQLite::Database db(databasePath.toStdString(), SQLite::OPEN_READONLY);
    db.setBusyTimeout(entry_rows::kBusyTimeoutMs);
    return vault_export::build(db, cipher, salt, storedKey, password, unreadable);
  } catch (const std::exception &) {
    return std::nullopt;
  }
}

std::optional<std::string> VaultTransfer::readImportFile(const QString &path) {
  try {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
      return std::nullopt;
    // Checked before anything is read: a huge file is no vault file.
    if (file.size() > static_cast<qint64>(vault_file::kMaxFileBytes))
      return std::nullopt;
    QByteArray bytes = file.readAll();
    // The file may have grown since the size check, so the bytes actually read are checked against
    // the limit again.
    if (bytes.size() > static_cast<qsizetype>(vault_file::kMaxFileBytes))
      return std::nullopt;
    if (file.error() != QFileDevice::NoError)
      return std::nullopt;
    return bytes.toStdString();
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<OpenedVaultFile> VaultTransfer::importDatabaseFromBytes(std::string_view bytes,
                                                                      const std::string &password) {
  return vault_file::openWithPassword(bytes, password);
}

VaultTransfer::StoredKeys VaultTransfer::storedKeys() {
  StoredKeys out;
  out.salt = keys_.read(kSaltKey);
  out.key = keys_.read(kDerivedKey);
  return out;
}

std::optional<PreparedExport> VaultTransfer::prepareFileExport() {
  StoredKeys keys = storedKeys();
  if (!keys.salt)
    return std::nullopt;
  // The key may be absent; exportFileToBytes then returns nothing when run.
  return PreparedExport(db_.databasePath(), std::move(*keys.salt), std::move(keys.key));
}

PreparedExport::PreparedExport(QString path, std::string salt, std::optional<std::string> storedKey)
    : path_(std::move(path)), salt_(std::move(salt)), storedKey_(std::move(storedKey)) {}

PreparedExport::~PreparedExport() {
  if (storedKey_)
    crypto::wipe(*storedKey_);
}

std::optional<std::string> PreparedExport::run(const std::string &password, size_t *unreadable) const {
  return VaultTransfer::exportFileToBytes(path_, salt_, storedKey_, password, unreadable);
}

std::optional<std::string> VaultTransfer::storedSalt() {
  return keys_.read(kSaltKey);
}
