#include "core/session/vault_creation.h"

#include "core/crypto/encryption_helper.h"
#include "core/platform/default_secure_store.h"
#include "core/providers/vault_service.h"
#include "core/session/preferences.h"

void createVault(const std::string &password, bool rememberPassword, bool keepPlainCopy) {
  SecureStore &keys = defaultSecureStore();
  EncryptionHelper(keys).storeMasterPassword(password);
  bool keep = true; // a file that cannot be read is kept as well
  try {
    keep = VaultService::holdsEntries();
  } catch (const std::exception &) {
  }
  if (keep)
    VaultService::moveAside();
  else
    VaultService::deleteFile();
  // Without a biometric prompt the plain copy would be the master password
  // lying in storage for nothing.
  if (keepPlainCopy)
    keys.write(kPlainKey, password);
  else
    keys.remove(kPlainKey);
  Preferences::setBool("remember_password", rememberPassword);
  VaultService::create();
}
