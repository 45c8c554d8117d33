#include "utils/encryption_helper.h"

#include "utils/errors.h"

#include <openssl/crypto.h>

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

namespace {
// `iv` and `buf` are scratch space the caller may reuse between fields.
std::string decryptUnder(crypto::Aes256CtrKey &aes, std::string_view text, crypto::Bytes &iv,
                         crypto::Bytes &buf) {
  if (text.size() < 24)
    return "";
  if (!crypto::base64DecodeTo(text.substr(0, 24), iv) || iv.size() != 16 ||
      !crypto::base64DecodeTo(text.substr(24), buf) || buf.empty() || buf.size() % 16 != 0)
    return "";
  aes.apply(iv.data(), buf.data(), buf.size(), buf.data());
  // PKCS#7: 1 to 16 bytes, each holding the count.
  const size_t n = buf.back();
  if (n == 0 || n > 16)
    return "";
  for (size_t i = buf.size() - n; i < buf.size(); ++i)
    if (buf[i] != n)
      return "";
  return crypto::sanitizeUtf8(std::string_view(reinterpret_cast<const char *>(buf.data()), buf.size() - n));
}
} // namespace

std::string EncryptionHelper::decryptWithKey(const crypto::Bytes &key, const std::string &text) {
  if (key.size() != 32 || text.size() < 24)
    return "";
  crypto::Aes256CtrKey aes(key);
  crypto::Bytes iv, buf;
  return decryptUnder(aes, text, iv, buf);
}

std::string FieldDecryptor::decrypt(std::string_view text) {
  if (!keyRead_) {
    auto stored = storage_.read(kDerivedKey);
    if (!stored)
      throw VaultError(kMasterPasswordNotFound);
    auto key = crypto::base64Decode(*stored);
    if (key && key->size() == 32)
      aes_ = std::make_unique<crypto::Aes256CtrKey>(*key);
    if (key)
      OPENSSL_cleanse(key->data(), key->size());
    keyRead_ = true;
  }
  if (!aes_)
    return "";
  return decryptUnder(*aes_, text, iv_, buf_);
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
  return FieldDecryptor(storage_).decrypt(text);
}
