#include "core/database/vault_preload.h"

#include "core/crypto/encryption_helper.h"
#include "core/database/entry_rows.h"
#include "core/database/vault_database.h"
#include "core/platform/heap_pages.h"
#include "core/platform/secure_store.h"
#include "core/platform/side_thread.h"

#include <QMetaObject>
#include <openssl/crypto.h>

namespace {

// The worker's key store: the one key it was handed, nothing else.
class HandedKey : public SecureStore {
public:
  explicit HandedKey(std::optional<std::string> key) : key_(std::move(key)) {}
  ~HandedKey() override {
    if (key_)
      OPENSSL_cleanse(key_->data(), key_->size());
  }
  std::optional<std::string> read(const std::string &key) override {
    return key == kDerivedKey ? key_ : std::nullopt;
  }
  void write(const std::string &, const std::string &) override {}
  void remove(const std::string &) override {}

private:
  std::optional<std::string> key_;
};

} // namespace

VaultPreload::VaultPreload(const QString &databasePath, std::optional<std::string> keyText, QObject *parent)
    : QObject(parent), shared_(std::make_shared<Shared>()) {
  const std::string path = databasePath.toStdString();
  auto shared = shared_;
  worker_ = std::make_unique<SideThread>([this, shared, path, key = std::move(keyText)]() mutable {
    VaultLoad result;
    try {
      SQLite::Database db(path, SQLite::OPEN_READONLY);
      // The UI thread may be writing; wait for it rather than fail.
      db.setBusyTimeout(entry_rows::kBusyTimeoutMs);
      HandedKey store(std::move(key));
      FieldDecryptor cipher(store);
      result = vault_read::readVault(db, cipher, &shared->stop);
    } catch (...) {
      // Opening failed: every kind reports it, as each load would.
      const std::exception_ptr error = std::current_exception();
      result = VaultLoad();
      result.failAll(error);
    }
    // The records live in this thread's heap: once they are let go of, it
    // can give them back.
    markHeapOfThisThread();
    {
      std::lock_guard lock(shared->mutex);
      shared->result = std::move(result);
      shared->done = true;
    }
    if (!shared->stop.load())
      // Queued: it runs on the UI thread, and not at all once this is gone.
      QMetaObject::invokeMethod(
          this, [this] { emit finished(); }, Qt::QueuedConnection);
  });
  // No thread to be had: the load runs here, and finished() still comes
  // from the event loop.
  if (!worker_->started())
    worker_->join();
}

VaultPreload::~VaultPreload() {
  shared_->stop.store(true);
  worker_->join();
}

VaultPreload *VaultPreload::start(QObject *parent) {
  VaultDatabase &db = VaultDatabase::instance();
  std::optional<std::string> key;
  try {
    key = db.keySwitch().storedKey();
  } catch (const std::exception &) {
    return nullptr; // the load on the UI thread reports it
  }
  return new VaultPreload(db.databasePath(), std::move(key), parent);
}

bool VaultPreload::isFinished() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->done;
}

VaultLoad VaultPreload::take() {
  std::lock_guard lock(shared_->mutex);
  if (!shared_->done || taken_)
    return VaultLoad();
  taken_ = true;
  return std::move(shared_->result);
}

void VaultPreload::wait() {
  worker_->join();
}
