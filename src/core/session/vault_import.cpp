#include "core/session/vault_import.h"

#include "core/crypto/crypto.h"
#include "core/crypto/encryption_helper.h"
#include "core/database/vault_preload.h"
#include "core/database/vault_transfer.h"
#include "core/platform/heap_pages.h"
#include "core/providers/vault_service.h"

#include <stdexcept>

DownloadedFile DownloadedFile::read(QByteArray body) {
  DownloadedFile file;
  try {
    std::optional<ColumnMap> outer =
        vault_file::readOuter(std::string_view(body.constData(), size_t(body.size())));
    body = QByteArray(); // the texts taken from it are all that stays
    if (!outer || !(outer->is_object() || outer->is_null()))
      return file;
    auto salt = outer->is_object() ? outer->find("salt") : outer->end();
    if (outer->is_null() || salt == outer->end() || salt->is_null()) {
      file.shape = Shape::NoCrypto;
      return file;
    }
    if (!salt->is_string()) {
      file.shape = Shape::SaltNotText;
      return file;
    }
    file.shape = Shape::Ready;
    file.salt = salt->get<std::string>();
    vault_file::Envelope envelope{file.salt, {}, {}, {}};
    for (auto [key, target] : {std::pair{"iv", &envelope.iv}, std::pair{"ciphertext", &envelope.ciphertext},
                               std::pair{"hmac", &envelope.hmac}}) {
      auto it = outer->find(key);
      if (it == outer->end() || !it->is_string())
        return file;
      *target = std::move(it->get_ref<std::string &>());
    }
    file.envelope = std::move(envelope);
  } catch (const std::exception &) {
    file = DownloadedFile{};
  }
  return file;
}

void VaultImport::DeleteLater::operator()(VaultPreload *read) const {
  if (read)
    read->deleteLater();
}

VaultImport::VaultImport(Options options) : options_(options) {}

VaultImport::~VaultImport() = default;

void VaultImport::dropLocalRead() {
  localRead_.reset();
}

bool VaultImport::checkMasterPassword(const std::string &password) {
  // The prompt only proves that someone is at the machine: the password must
  // be the vault's before any file can replace it.
  VaultTransfer::StoredKeys keys = VaultService::transfer().storedKeys();
  vaultSalt_ = std::move(keys.salt);
  vaultChecked_ = EncryptionHelper::passwordDerivesKey(password, vaultSalt_.value_or(""), keys.key);
  return vaultChecked_;
}

void VaultImport::startLocalRead() {
  localRead_.reset(VaultPreload::start());
}

VaultImport::Opened VaultImport::open(const QString &path, const std::string &password) {
  // The local read serves only a file that opens.
  struct Drop {
    VaultImport &import;
    bool keep = false;
    ~Drop() {
      if (!keep)
        import.dropLocalRead();
    }
  } drop{*this};
  fileDamaged_ = false;
  if (options_.checksVaultPassword && !vaultChecked_)
    return Opened::Failed;
  std::optional<std::string> bytes = VaultTransfer::readImportFile(path);
  if (!bytes)
    return Opened::Failed;
  // The decoded text and the tree made of it come to a few times the file.
  preferHugePagesForNextAllocations(3 * bytes->size());
  std::optional<vault_file::Envelope> envelope;
  try {
    envelope = vault_file::parseEnvelope(*bytes);
    if (envelope)
      file_ = vault_file::openWithPassword(*envelope, password, &fileDamaged_);
  } catch (...) {
    file_.reset();
  }
  if (file_) {
    drop.keep = true;
    return Opened::File;
  }
  // A file of this vault that does not open, or one that this password
  // authenticates but that holds no vault, is damaged: no other password
  // would help.
  if (options_.checksVaultPassword && envelope && !fileDamaged_ &&
      (!vaultSalt_ || envelope->salt != *vaultSalt_)) {
    envelope_ = std::make_shared<const vault_file::Envelope>(std::move(*envelope));
    return Opened::NeedsFilePassword;
  }
  return Opened::Failed;
}

bool VaultImport::receive(std::shared_ptr<const DownloadedFile> file) {
  if (!file || !file->envelope)
    return false;
  envelope_ = std::shared_ptr<const vault_file::Envelope>(file, &*file->envelope);
  return true;
}

bool VaultImport::tryFilePassword(const std::string &password) {
  if (!envelope_)
    return false;
  // The decoded text and the tree made of it come to a few times the file.
  preferHugePagesForNextAllocations(3 * envelope_->ciphertext.size());
  file_ = vault_file::openWithPassword(*envelope_, password, &fileDamaged_);
  if (!file_)
    return false;
  envelope_.reset();
  return true;
}

void VaultImport::compare() {
  if (!file_)
    throw std::logic_error("The import has no open file to compare.");
  OpenedVaultFile file = std::move(*file_);
  file_.reset();
  struct Drop {
    VaultImport &import;
    ~Drop() { import.dropLocalRead(); }
  } drop{*this};
  sequence_ = VaultService::startImport(std::move(file), options_.mode, localRead_.get());
}

void VaultImport::commit(const ImportDecisions &decisions) {
  if (!sequence_)
    throw std::logic_error("The import has not been compared.");
  sequence_->commit(decisions);
}

std::shared_ptr<VaultLoad> VaultImport::readForStores() const {
  if (!options_.reloadStores)
    return nullptr;
  return std::make_shared<VaultLoad>(VaultService::loadAllOrFailures());
}
