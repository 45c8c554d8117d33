#pragma once

#include "core/crypto/crypto.h"
#include "core/platform/default_secure_store.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class SideThread;

// Key material in the secure key store.
inline constexpr const char *kSaltKey = "SALT_FOR_PASSWORD";
inline constexpr const char *kDerivedKey = "MASTER_PASSWORD_DERIVED";
inline constexpr const char *kPlainKey = "MASTER_PASSWORD_PLAIN";
// An import's new salt and key until its transaction is known to have
// committed; start-up finishes or undoes it.
inline constexpr const char *kPendingKeySwitch = "PENDING_KEY_SWITCH";
inline constexpr const char *kMasterPasswordNotFound = "Master password not found.";

// Decrypts many field cipher texts with one read of the stored key and one
// AES key schedule, giving exactly what decryptText gives for each. Made for
// one synchronous read of many rows; it keeps the key only as long as it lives.
class FieldDecryptor {
public:
  explicit FieldDecryptor(SecureStore &storage) : storage_(storage) {}
  // Under the given key instead of the stored one.
  FieldDecryptor(SecureStore &storage, const crypto::Bytes &key);
  // Its scratch held the plain texts: wiped when it goes.
  ~FieldDecryptor();
  FieldDecryptor(FieldDecryptor &&) noexcept = default;
  // The first call reads the key: "Master password not found." when none is stored.
  std::string decrypt(std::string_view text);
  // As decrypt, but nothing for a text that does not decrypt (or when the
  // stored key is unusable); "" stays "".
  std::optional<std::string> tryDecrypt(std::string_view text);
  // The same into `out`, reusing its buffer; false when the text does not
  // decrypt (`out` is then "").
  bool decryptInto(std::string_view text, std::string &out);
  // Several fields at once, each as decryptInto gives it (`ok` its result),
  // with the cipher run once over all of them. Reads the key first unless
  // `fields` is empty.
  struct Field {
    std::string_view text;
    std::string *out;
    bool ok = false;
  };
  void decryptEach(std::span<Field> fields);
  // A decryptor under the same key for another thread (each one may be used
  // by one thread at a time). Reads the key first if need be, and throws as
  // decrypt would then.
  FieldDecryptor twin();

private:
  void readKey();
  SecureStore &storage_;
  bool keyRead_ = false;
  std::unique_ptr<crypto::Aes256CtrKey> aes_; // empty when the stored key is unusable
  crypto::Bytes iv_, buf_;
  std::vector<size_t> sizes_;
};

// Encrypts many field texts under one key with one AES key schedule and
// IVs drawn from the random generator in batches, giving texts of exactly
// the form encryptWithKey gives. Keeps the key only as long as it lives.
class FieldEncryptor {
public:
  explicit FieldEncryptor(const crypto::Bytes &key); // throws on a key that is not 32 bytes
  ~FieldEncryptor();
  FieldEncryptor(const FieldEncryptor &) = delete;
  FieldEncryptor &operator=(const FieldEncryptor &) = delete;
  std::string encrypt(std::string_view text); // "" stays ""

private:
  crypto::Aes256CtrKey aes_;
  crypto::Bytes ivs_; // fresh random bytes, 16 taken per text
  size_t ivsUsed_ = 0;
  crypto::Bytes buf_;
};

// The vault file's envelope made as the inner text is written, piece by
// piece: AES-256-CTR with PKCS#7 padding under the derived key and a fresh
// IV, the base64 text of that, and the HMAC over the iv text followed by the
// ciphertext text. encryptWithDerivedKey is one feed and finish.
class EnvelopeSealer {
public:
  explicit EnvelopeSealer(const crypto::Bytes &key); // throws on a key that is not 32 bytes
  // The ciphertext text is appended to `out` instead of kept: the vault file
  // is written around it in place, with no copy of its megabytes. `out`
  // must outlive the sealer; reserve room in it beforehand.
  // With `macBehind`, the HMAC runs on a second thread behind the cipher
  // and base64: for megabytes, where it takes as long as both.
  EnvelopeSealer(const crypto::Bytes &key, std::string &out, bool macBehind = false);
  ~EnvelopeSealer();
  EnvelopeSealer(const EnvelopeSealer &) = delete;
  EnvelopeSealer &operator=(const EnvelopeSealer &) = delete;
  const std::string &ivText() const { return ivText_; }
  void feed(std::string_view text);
  // {"iv", "ciphertext", "hmac"}, in this order; the sealer is spent. Only
  // for a sealer that keeps the ciphertext text itself.
  nlohmann::ordered_json finish();
  // The ciphertext text finished in the caller's string; gives the hmac
  // text. The sealer is spent.
  std::string finishHmac();
  // The length of the ciphertext text of an inner text of `size` bytes.
  static size_t ciphertextSize(size_t size) { return (size / 16 * 16 + 16 + 2) / 3 * 4; }

private:
  void encrypt(const unsigned char *data, size_t size);
  // Appends the base64 of `size` bytes to the ciphertext text and has the
  // HMAC take it.
  void appendBase64(const unsigned char *data, size_t size);
  void macLoop();
  // Ends the HMAC thread; what it threw.
  std::exception_ptr stopMac();

  crypto::Bytes iv_;
  std::string ivText_;
  crypto::Aes256CtrStream aes_;
  crypto::HmacSha256 mac_;
  std::string own_;          // the ciphertext text, unless the caller holds it
  std::string *out_;         // where the ciphertext text goes
  crypto::Bytes scratch_;    // one piece of ciphertext on its way to base64
  unsigned char carry_[2]{}; // ciphertext bytes short of a base64 group
  size_t carried_ = 0;
  uint64_t fed_ = 0;
  // The HMAC behind: it takes [macked_, produced_) of the text at base_. The
  // text grows past its room only once the HMAC has caught up.
  bool macBehind_ = false;
  std::unique_ptr<SideThread> macThread_; // the HMAC behind, while it runs
  std::mutex macMutex_;
  std::condition_variable macMoved_;
  const char *base_ = nullptr;
  size_t produced_ = 0, macked_ = 0;
  bool ending_ = false;
};

// Key derivation, the master key's creation, and the per-field cipher.
// Holds no key between calls (outside a WriteBatch): each field operation
// reads the stored key.
class EncryptionHelper {
public:
  explicit EncryptionHelper(SecureStore &storage = defaultSecureStore());

  static crypto::Bytes deriveKey(const std::string &password, const std::string &salt);

  void storeMasterPassword(const std::string &password);
  std::string getMasterPassword(); // the derived key's base64 text, "" when none
  std::string getStoredSalt();     // "" when none

  // Checks a typed password against the stored derived key, in constant time.
  bool verifyPassword(const std::string &password);

  // Whether `key` is the stored derived key (`storedKey`, its base64 text as
  // the key store holds it), compared in constant time; never when none is
  // stored. The one check of a password against the vault's key.
  static bool isStoredKey(const crypto::Bytes &key, const std::optional<std::string> &storedKey);
  // Whether `password` derives the stored key under `salt`. Nothing is
  // derived when no key is stored; the derived key is wiped after.
  static bool passwordDerivesKey(const std::string &password, const std::string &salt,
                                 const std::optional<std::string> &storedKey);

  std::string encryptText(const std::string &text);
  std::string decryptText(const std::string &text);

  // One field under an explicit key ("" for a text that does not decrypt).
  // Many fields go through FieldEncryptor and FieldDecryptor.
  static std::string encryptWithKey(const crypto::Bytes &key, const std::string &text);
  static std::string decryptWithKey(const crypto::Bytes &key, const std::string &text);

  // The vault file's envelope. encryptWithDerivedKey gives {"iv",
  // "ciphertext", "hmac"} in this order; decryptWithDerivedKey gives nothing
  // when the file is not authentic under the key or does not decrypt, and
  // throws on an authentic iv that is no 16-byte base64 text.
  static nlohmann::ordered_json encryptWithDerivedKey(const crypto::Bytes &key, const std::string &text);
  static std::optional<std::string> decryptWithDerivedKey(const std::string &ciphertext,
                                                          const std::string &hmac, const std::string &iv,
                                                          const crypto::Bytes &key);

  SecureStore &storage() { return storage_; }
  FieldDecryptor decryptor();

  // While one lives, encryptText works with one key schedule made from the
  // key in force when it began, instead of one per field: for a write of
  // many rows in one go. Setting or clearing the override ends it early.
  // The batch's decryptor under the same key, while a batch lives.
  FieldDecryptor *batchDecryptor() { return batchReader_.get(); }

  class WriteBatch {
  public:
    explicit WriteBatch(EncryptionHelper &helper);
    ~WriteBatch();
    WriteBatch(const WriteBatch &) = delete;
    WriteBatch &operator=(const WriteBatch &) = delete;

  private:
    EncryptionHelper &helper_;
  };

  // While set, every field operation works under this key instead of the
  // stored one: an import writes under the file's key inside its transaction
  // and stores that key only once the transaction has committed.
  void setKeyOverride(const crypto::Bytes &key) {
    endBatch();
    override_ = key;
  }
  void clearKeyOverride();
  bool hasKeyOverride() const { return override_.has_value(); }

private:
  crypto::Bytes storedKey();
  void endBatch() {
    batch_.reset();
    batchReader_.reset();
  }
  SecureStore &storage_;
  std::optional<crypto::Bytes> override_;
  std::unique_ptr<FieldEncryptor> batch_;
  std::unique_ptr<FieldDecryptor> batchReader_;
};
