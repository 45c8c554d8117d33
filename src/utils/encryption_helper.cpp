#include "utils/encryption_helper.h"

#include "utils/errors.h"

EncryptionHelper::EncryptionHelper(SecureStore &storage) : storage_(storage) {}

crypto::Bytes EncryptionHelper::deriveKey(const std::string &password, const std::string &salt) {
  return crypto::deriveKey(password, salt);
}

void EncryptionHelper::storeMasterPassword(const std::string &password) {
  std::string salt = crypto::base64Encode(crypto::randomBytes(16));
  storage_.write(kSaltKey, salt);
  storage_.write(kDerivedKey, crypto::base64Encode(deriveKey(password, salt)));
}

std::string EncryptionHelper::getMasterPassword() {
  return storage_.read(kDerivedKey).value_or("");
}

std::string EncryptionHelper::getStoredSalt() {
  return storage_.read(kSaltKey).value_or("");
}

bool EncryptionHelper::verifyPassword(const std::string &password) {
  std::string stored = getMasterPassword();
  std::string salt = getStoredSalt();
  if (stored.empty())
    return false;
  return crypto::constantTimeEquals(crypto::base64Encode(deriveKey(password, salt)), stored);
}

crypto::Bytes EncryptionHelper::storedKey() {
  auto stored = storage_.read(kDerivedKey);
  if (!stored)
    throw VaultError(kMasterPasswordNotFound);
  auto key = crypto::base64Decode(*stored);
  if (!key)
    throw VaultError("The stored derived key is not valid base64.");
  return *key;
}

std::string EncryptionHelper::encryptWithKey(const crypto::Bytes &key, const std::string &text) {
  if (text.empty())
    return "";
  crypto::Bytes iv = crypto::randomBytes(16);
  crypto::Bytes padded = crypto::pkcs7Pad(crypto::toBytes(text));
  crypto::Bytes cipher = crypto::aes256Ctr(key, iv, padded.data(), padded.size());
  return crypto::base64Encode(iv) + crypto::base64Encode(cipher);
}

std::string EncryptionHelper::decryptWithKey(const crypto::Bytes &key, const std::string &text) {
  if (text.size() < 24)
    return "";
  std::string_view view(text);
  auto iv = crypto::base64Decode(view.substr(0, 24));
  auto cipher = crypto::base64Decode(view.substr(24));
  if (!iv || !cipher || iv->size() != 16 || cipher->empty() || cipher->size() % 16 != 0 || key.size() != 32)
    return "";
  crypto::Bytes plain = crypto::aes256Ctr(key, *iv, cipher->data(), cipher->size());
  auto unpadded = crypto::pkcs7Unpad(plain);
  if (!unpadded)
    return "";
  return crypto::sanitizeUtf8(
      std::string_view(reinterpret_cast<const char *>(unpadded->data()), unpadded->size()));
}

std::string EncryptionHelper::encryptText(const std::string &text) {
  if (text.empty())
    return "";
  crypto::Bytes key = storedKey();
  if (key.size() != 32)
    throw VaultError("The stored derived key has the wrong length.");
  return encryptWithKey(key, text);
}

std::string EncryptionHelper::decryptText(const std::string &text) {
  auto stored = storage_.read(kDerivedKey);
  if (!stored)
    throw VaultError(kMasterPasswordNotFound);
  auto key = crypto::base64Decode(*stored);
  if (!key)
    return "";
  return decryptWithKey(*key, text);
}
