#pragma once

#include "core/crypto/encryption_helper.h"
#include "core/database/vault_file.h"
#include "core/platform/secure_store.h"

#include <QString>
#include <optional>
#include <string>
#include <string_view>

class VaultDatabase;

// An export of the vault file at `path` whose stored salt and key were read
// where the key store may be used: run() then works on any thread (see
// VaultTransfer::exportFileToBytes). It wipes its copy of the key.
class PreparedExport {
public:
  PreparedExport(QString path, std::string salt, std::optional<std::string> storedKey);
  ~PreparedExport();
  PreparedExport(PreparedExport &&) = default;
  PreparedExport &operator=(PreparedExport &&) = default;
  PreparedExport(const PreparedExport &) = delete;
  PreparedExport &operator=(const PreparedExport &) = delete;

  std::optional<std::string> run(const std::string &password, size_t *unreadable = nullptr) const;

private:
  QString path_;
  std::string salt_;
  std::optional<std::string> storedKey_;
};

// The vault file as the vault reads and writes it: the export to its bytes
// and the opening of a file's bytes. The password is checked here: a wrong
// one gives nothing. An import only opens the file: it verifies and
// decrypts it and stores nothing; ImportMergeSequence writes the entries and
// stores the file's key. Choosing a file is the window's work.
class VaultTransfer {
public:
  VaultTransfer(VaultDatabase &db, SecureStore &keys, EncryptionHelper &cipher)
      : db_(db), keys_(keys), cipher_(cipher) {}

  // `unreadable`: as vault_export::build gives it.
  std::optional<std::string> exportDatabaseToBytes(const std::string &password, size_t *unreadable = nullptr);
  // The same export of the vault in `databasePath`, read over a connection
  // of its own with the stored salt and key handed in: it runs on any thread
  // and touches neither the vault's connection nor the key store. Nothing
  // when the password's key is not `storedKey`, or on any failure.
  // `unreadable`, when given, gets the number of entries the file holds
  // without all their fields (fields that do not decrypt, rows not read).
  static std::optional<std::string> exportFileToBytes(const QString &databasePath, const std::string &salt,
                                                      const std::optional<std::string> &storedKey,
                                                      const std::string &password,
                                                      size_t *unreadable = nullptr);

  // An export's bytes written whole to the file chosen for it; false when
  // they could not all be written.
  static bool writeFile(const QString &path, std::string_view bytes) {
    return vault_file::writeWhole(path, bytes);
  }

  // The bytes of a file already chosen; nothing on a read error. It needs no
  // connection and may run on any thread.
  static std::optional<std::string> readImportFile(const QString &path);
  static std::optional<OpenedVaultFile> importDatabaseFromBytes(std::string_view bytes,
                                                                const std::string &password);

  // The stored salt and derived key (base64) that an export and an import
  // are checked against; read where the key store may be used.
  struct StoredKeys {
    std::optional<std::string> salt;
    std::optional<std::string> key;
  };
  StoredKeys storedKeys();
  // The export of the vault's file with the stored keys; none when no salt
  // is stored.
  std::optional<PreparedExport> prepareFileExport();
  std::optional<std::string> storedSalt();

private:
  VaultDatabase &db_;
  SecureStore &keys_;
  EncryptionHelper &cipher_;
};
