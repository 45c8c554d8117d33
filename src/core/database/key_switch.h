#pragma once

#include "core/crypto/crypto.h"
#include "core/crypto/encryption_helper.h"
#include "core/platform/secure_store.h"

#include <optional>
#include <string>

class VaultDatabase;

// The switch of the vault's master key that an import makes: the rows
// encrypted anew, and the new salt and key stored through a pending entry
// that is finished or undone at the next open, so the rows are under the
// pending key exactly when the transaction that wrote them committed.
class KeySwitch {
public:
  KeySwitch(VaultDatabase &db, SecureStore &keys, EncryptionHelper &cipher)
      : db_(db), keys_(keys), cipher_(cipher) {}

  // Finishes or undoes a switch that a crash or a failing key store
  // interrupted. Runs whenever the file is opened.
  void finishPending();
  // Whether the stored salt and key are other than these.
  bool switchesTo(const std::string &salt, const crypto::Bytes &key);
  // The stored derived key (base64), as the key store holds it.
  std::optional<std::string> storedKey();
  // Encrypts every encrypted column of the kinds anew under `newKey`;
  // a value that does not decrypt under `oldKey` stays as it is.
  void reencryptRows(const crypto::Bytes &oldKey, const crypto::Bytes &newKey);

  // Inside the import's open transaction: marks the switch in the file and
  // writes the pending entry; gives the marker's token.
  std::string markPending(const std::string &salt, const crypto::Bytes &key);
  // The marker's token the file holds, if any.
  std::optional<std::string> markerToken();
  void dropPending();

  // Every write encrypts under `key` until the override is cleared.
  void setKeyOverride(const crypto::Bytes &key) { cipher_.setKeyOverride(key); }
  void clearKeyOverride() { cipher_.clearKeyOverride(); }
  bool hasKeyOverride() const { return cipher_.hasKeyOverride(); }

private:
  VaultDatabase &db_;
  SecureStore &keys_;
  EncryptionHelper &cipher_;
};
