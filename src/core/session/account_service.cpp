#include "core/session/account_service.h"

#include "core/i18n/own_texts.h"
#include "core/providers/app_stores.h"
#include "core/providers/vault_service.h"
#include "core/session/app_lock_service.h"

#include <QFileInfo>
#include <stdexcept>

AccountService::AccountService(SecureStore &keys) : auth_(keys) {}

bool AccountService::deleteAccount(const std::string &password, AppStores *stores) {
  if (!auth_.verifyPassword(password))
    return false;

  // The vault file goes first: while it fails nothing else has changed. The
  // keys go last, the derived key (what the start decision reads) first of
  // them, so a failure there still leaves an account that signs in (to an
  // empty vault) or, once that key is gone, a clean creation.
  VaultService::deleteFile();
  const QString path = VaultService::path();
  for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
    if (QFileInfo::exists(path + suffix))
      throw std::runtime_error((OwnTexts::of().archivoNoEliminado() + path + suffix).toStdString());
  }
  if (stores)
    stores->clearAll();
  auth_.resetAuthPreferences();
  // The lock time went with the preferences.
  AppLockService::instance().reinitialize();
  return true;
}

void AccountService::reset() {
  VaultService::deleteFile();
  auth_.resetAuthPreferences();
}
