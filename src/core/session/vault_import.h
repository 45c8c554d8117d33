#pragma once

#include "core/database/import_sequence.h"
#include "core/database/vault_file.h"
#include "core/database/vault_read.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <string>

class VaultPreload;

// What a downloaded body is, read once under the vault file's bounds.
struct DownloadedFile {
  enum class Shape {
    Invalid,     // not JSON, too large or too deep, or neither an object nor null
    NoCrypto,    // null, or an object without a "salt" (or a null one)
    SaltNotText, // a "salt" that is not a text
    Ready,       // a text "salt": the file may be imported
  };
  Shape shape = Shape::Invalid;
  std::string salt;
  // The four texts; none when "iv", "ciphertext" or "hmac" is not a text,
  // which the import then reports.
  std::optional<vault_file::Envelope> envelope;

  // Never throws; the body is not kept.
  static DownloadedFile read(QByteArray body);
};

// One import of a vault file, for all three callers (the home screen, the
// creation page, sync receiving): the password's check, the file opened
// with it or with the file's own, the merge compared and committed, and the
// vault read again for the stores. The callers differ only in Options. No
// import touches the sign-in choice ("remember_password"): it stays the one
// the user made.
//
// Each step is a synchronous call that returns or throws. The steps marked
// "long" derive keys or read and write the whole vault: the window runs them
// off the UI thread (see VaultWork), one at a time, and asks in between.
class VaultImport {
public:
  using Mode = ImportMergeSequence::Mode;

  struct Options {
    Mode mode = Mode::Merge;
    // The typed password must be the vault's master password before any
    // file is opened; a vault file made under another password then opens
    // with its own (a second prompt). Otherwise the typed password is the
    // file's own.
    bool checksVaultPassword = false;
    // The vault is read again for the stores after the commit, and after a
    // failure, so the screens show what it holds.
    bool reloadStores = true;

    // The home screen's: the vault's password first, then the file's own if need be.
    static Options home() { return {.mode = Mode::Merge, .checksVaultPassword = true, .reloadStores = true}; }
    // The creation page's: an empty vault takes the file's entries and
    // password; the next page loads the stores itself.
    static Options creation() {
      return {.mode = Mode::Merge, .checksVaultPassword = false, .reloadStores = false};
    }
    // Sync receiving's: a downloaded file under its own password, replacing
    // the local entries when the user has agreed to.
    static Options received(bool replaceLocal) {
      return {.mode = replaceLocal ? Mode::ReplaceLocal : Mode::Merge,
              .checksVaultPassword = false,
              .reloadStores = true};
    }
  };

  explicit VaultImport(Options options);
  ~VaultImport();
  VaultImport(const VaultImport &) = delete;
  VaultImport &operator=(const VaultImport &) = delete;

  // Long. Whether `password` derives the vault's stored key (never when none
  // is stored); throws when the key store cannot be read.
  bool checkMasterPassword(const std::string &password);

  // UI thread: the vault's own entries start being read beside the opening
  // of the file, and the merge compares with that read.
  void startLocalRead();

  enum class Opened {
    File,              // open with `password`: the merge may start
    NeedsFilePassword, // a vault file of another password: tryFilePassword
    Failed, // unreadable, no vault file, or one that no other password would help (see fileDamaged)
  };
  // Long. Reads the chosen file and opens it with `password`. A file that
  // does not open needs its own password only under checksVaultPassword,
  // after checkMasterPassword, and when its salt is not the vault's.
  Opened open(const QString &path, const std::string &password);
  // A downloaded file, opened with its own password next; false when it
  // holds no envelope to open.
  bool receive(std::shared_ptr<const DownloadedFile> file);
  bool needsFilePassword() const { return envelope_ != nullptr; }
  // Long. Opens the file with its own password; false when it does not
  // open. Throws only when the key cannot be derived.
  bool tryFilePassword(const std::string &password);
  // After open() or tryFilePassword() failed: whether the password was the
  // file's and the file is damaged (it holds no vault), so that no other
  // password would open it.
  bool fileDamaged() const { return fileDamaged_; }

  // Long. Compares the opened file with the vault; writes nothing. Throws
  // ConversionError for a file of the wrong shape, and whatever reading the
  // local entries throws.
  void compare();
  // After compare(): whether the user decides before commit().
  bool needsDecisions() const { return sequence_->needsDecisions(); }
  const ImportConflictResult &conflicts() const { return sequence_->result(); }
  // Long. Writes the import in one transaction and makes the file's key the
  // vault's; on failure everything is rolled back and the failure thrown.
  void commit(const ImportDecisions &decisions = {});

  // Long. The vault as it is now, for the stores, under reloadStores (else
  // nothing). A kind that does not read carries its error, as its own load
  // would. Never throws.
  std::shared_ptr<VaultLoad> readForStores() const;

private:
  // Hands the local read made on the UI thread back to it, from any thread.
  struct DeleteLater {
    void operator()(VaultPreload *read) const;
  };
  void dropLocalRead();

  Options options_;
  bool vaultChecked_ = false;
  bool fileDamaged_ = false;
  std::optional<std::string> vaultSalt_;
  std::unique_ptr<VaultPreload, DeleteLater> localRead_;
  std::optional<OpenedVaultFile> file_;
  // The file still to open with its own password.
  std::shared_ptr<const vault_file::Envelope> envelope_;
  std::shared_ptr<ImportMergeSequence> sequence_;
};
