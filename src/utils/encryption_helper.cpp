/*
 * Encrypts and decrypts text with AES-256-CTR and PKCS#7 padding under a key derived from the
 * master password, which is kept in base64 in the SecureStore next to its salt. A field's text is
 * the base64 of a 16-byte IV (24 characters) followed by the base64 ciphertext. A vault file
 * instead carries iv, ciphertext and an HMAC-SHA256 over both as separate JSON members.
 * FieldDecryptor reads the stored key once and reuses one AES key and scratch buffers across many
 * fields. storeMasterPassword must have run before anything reads the derived key.
 */
#include "utils/encryption_helper.h"

#include "utils/errors.h"

#include <openssl/crypto.h>

namespace {

// AES-256-CTR with PKCS#7 padding, as both the field cipher and the vault
// file use it. Nothing on any failure.
std::optional<std::string> decryptBlocks(const crypto::Bytes &key, const crypto::Bytes &iv,
                                         const crypto::Bytes &cipher) {
  // The ciphertext must be a non-empty whole number of 16-byte blocks, the key 32 bytes and the IV
  // 16 bytes.
  if (iv.size() != 16 || cipher.empty() || cipher.size() % 16 != 0 || key.size() != 32)
    return std::nullopt;
  crypto::Bytes plain = crypto::aes256Ctr(key, iv, cipher.data(), cipher.size());
  auto unpadded = crypto::pkcs7Unpad(plain);
  if (!unpadded)
    return std::nullopt;
  return crypto::sanitizeUtf8(
      std::string_view(reinterpret_cast<const char *>(unpadded->data()), unpadded->size()));
}

std::string encryptBlocks(const crypto::Bytes &key, const crypto::Bytes &iv, const std::string &text) {
  // Padded in one buffer: a vault file's inner text runs to megabytes.
  const size_t pad = 16 - text.size() % 16;
  crypto::Bytes padded;
  padded.reserve(text.size() + pad);
  padded.assign(text.begin(), text.end());
  padded.insert(padded.end(), pad, static_cast<unsigned char>(pad));
  return crypto::base64Encode(crypto::aes256Ctr(key, iv, padded.data(), padded.size()));
}

// Hex of the HMAC-SHA256, under the same key as the encryption, over the base64 IV text followed
// by the base64 ciphertext text; 32 MAC bytes give 64 lower-case digits.
std::string hexHmac(const crypto::Bytes &key, const std::string &iv, const std::string &ciphertext) {
  static const char kHex[] = "0123456789abcdef";
  std::string message = iv + ciphertext;
  crypto::Bytes mac =
      crypto::hmacSha256(key, reinterpret_cast<const unsigned char *>(message.data()), message.size());
  std::string out;
  out.reserve(64);
  for (unsigned char b : mac) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

} // namespace

EncryptionHelper::EncryptionHelper(SecureStore &storage) : storage_(storage) {}

crypto::Bytes EncryptionHelper::deriveKey(const std::string &password, const std::string &salt) {
  return crypto::deriveKey(password, salt);
}

void EncryptionHelper::storeMasterPassword(const std::string &password) {
  // A fresh random salt each time, so storing the same password again gives a different derived
  // key. The salt's base64 text, not its bytes, is what deriveKey receives.
  std::string salt = crypto::base64Encode(crypto::randomBytes(16));
  storage_.write(kSaltKey, salt);
  storage_.write(kDerivedKey, crypto::base64Encode(deriveKey(password, salt)));
}

std::string EncryptionHelper::getMasterPassword() {
  // Returns the stored derived key in base64, not a password, or empty text when none is stored.
  return storage_.read(kDerivedKey).value_or("");
}

std::string EncryptionHelper::getStoredSalt() {
  return storage_.read(kSaltKey).value_or("");
}

bool EncryptionHelper::verifyPassword(const std::string &password) {
  std::string stored = getMasterPassword();
  std::string salt = getStoredSalt();
  // With no stored key every password fails; otherwise the derived key is recomputed with the
  // stored salt text and the base64 texts are compared in constant time.
  if (stored.empty())
    return false;
  return crypto::constantTimeEquals(crypto::base64Encode(deriveKey(password, salt)), stored);
}

crypto::Bytes EncryptionHelper::storedKey() {
  auto stored = storage_.read(kDerivedKey);
  // A missing or non-base64 key throws; its length is not checked here, and encryptText checks it.
  if (!stored)
    throw VaultError(kMasterPasswordNotFound);
  auto key = crypto::base64Decode(*stored);
  if (!key)
    throw VaultError("The stored derived key is not valid base64.");
  return *key;
}

std::string EncryptionHelper::encryptWithKey(const crypto::Bytes &key, const std::string &text) {
  // Empty text encrypts to empty text, and decryption returns empty text for anything under 24
  // characters, so empty text round-trips as empty.
  if (text.empty())
    return "";
  crypto::Bytes iv = crypto::randomBytes(16);
  // 16 bytes in base64 are exactly 24 characters with padding, which is where the decoders split
  // the text.
  return crypto::base64Encode(iv) + encryptBlocks(key, iv, text);
}

namespace {
// `iv` and `buf` are scratch space the caller may reuse between fields.
// Nothing when the text does not decrypt.
std::optional<std::string> decryptUnder(crypto::Aes256CtrKey &aes, std::string_view text, crypto::Bytes &iv,
                                        crypto::Bytes &buf) {
  if (text.size() < 24)
    return std::nullopt;
  // The first 24 characters must decode to a 16-byte IV and the rest to a non-empty whole number
  // of blocks.
  if (!crypto::base64DecodeTo(text.substr(0, 24), iv) || iv.size() != 16 ||
      !crypto::base64DecodeTo(text.substr(24), buf) || buf.empty() || buf.size() % 16 != 0)
    return std::nullopt;
  // Decrypts in place in buf, which then holds the padded plain text.
  aes.apply(iv.data(), buf.data(), buf.size(), buf.data());
  // PKCS#7: 1 to 16 bytes, each holding the count.
  const size_t n = buf.back();
  // The last byte n gives the padding length, and all of the last n bytes must equal n: a block
  // ending 03 03 03 loses three bytes.
  if (n == 0 || n > 16)
    return std::nullopt;
  for (size_t i = buf.size() - n; i < buf.size(); ++i)
    if (buf[i] != n)
      return std::nullopt;
  return crypto::sanitizeUtf8(std::string_view(reinterpret_cast<const char *>(buf.data()), buf.size() - n));
}
} // namespace

std::optional<std::string> EncryptionHelper::tryDecryptWithKey(const crypto::Bytes &key,
                                                               const std::string &text) {
  // A wrong key length or a too-short text gives nothing before any AES key is built.
  if (key.size() != 32 || text.size() < 24)
    return std::nullopt;
  crypto::Aes256CtrKey aes(key);
  crypto::Bytes iv, buf;
  return decryptUnder(aes, text, iv, buf);
}

std::string EncryptionHelper::decryptWithKey(const crypto::Bytes &key, const std::string &text) {
  return tryDecryptWithKey(key, text).value_or("");
}

std::string FieldDecryptor::decrypt(std::string_view text) {
  // The store is read only on the first call. A missing key throws, but a key that does not decode
  // or is not 32 bytes leaves aes_ empty, so every later call returns empty text without reading
  // the store again.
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
  return decryptUnder(*aes_, text, iv_, buf_).value_or("");
}

nlohmann::ordered_json EncryptionHelper::encryptWithDerivedKey(const crypto::Bytes &key,
                                                               const std::string &text) {
  if (key.size() != 32)
    throw VaultError("The derived key has the wrong length.");
  crypto::Bytes iv = crypto::randomBytes(16);
  std::string ivText = crypto::base64Encode(iv);
  std::string ciphertext = encryptBlocks(key, iv, text);
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  std::string hmac = hexHmac(key, ivText, ciphertext);
  out["iv"] = std::move(ivText);
  out["ciphertext"] = std::move(ciphertext);
  out["hmac"] = std::move(hmac);
  return out;
}

std::optional<std::string> EncryptionHelper::decryptWithDerivedKey(const std::string &ciphertext,
                                                                   const std::string &hmac,
                                                                   const std::string &iv,
                                                                   const crypto::Bytes &key) {
  // Exact, case-sensitive and in constant time: only lower-case hex matches.
  if (!crypto::constantTimeEquals(hexHmac(key, iv, ciphertext), hmac))
    return std::nullopt;
  auto ivBytes = crypto::base64Decode(iv);
  if (!ivBytes || ivBytes->size() != 16)
    throw VaultError("The vault file's iv is not a 16-byte base64 text.");
  auto cipher = crypto::base64Decode(ciphertext);
  if (!cipher)
    return std::nullopt;
  return decryptBlocks(key, *ivBytes, *cipher);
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
  // A new FieldDecryptor on each call, so the store is read again every time; a caller with many
  // fields keeps one FieldDecryptor.
  return FieldDecryptor(storage_).decrypt(text);
}
