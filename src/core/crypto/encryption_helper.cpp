/*
 * Keeps a salted derived key in SecureStore and uses it to encrypt single vault fields and whole
 * vault envelopes. A field is the base64 of a random 16-byte counter block (24 characters)
 * followed by the base64 of the AES-256-CTR encipherment of its PKCS#7-padded UTF-8 text.
 * FieldEncryptor writes fields, and FieldDecryptor and decryptWithKey read them back; the empty
 * text passes through unencrypted. An envelope, built by EnvelopeSealer, carries the iv text, the
 * base64 ciphertext and a lower-case hex HMAC-SHA256 over the iv text followed by the ciphertext
 * text, which can be computed on a side thread as the text grows; decryptWithDerivedKey checks
 * that HMAC before it returns anything. While a WriteBatch lives, encryptText goes through one
 * shared FieldEncryptor, and a key override, when set, takes the place of the stored key in
 * storedKey and decryptor.
 */
#include "core/crypto/encryption_helper.h"

#include "core/crypto/errors.h"
#include "core/platform/side_thread.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <stdexcept>

#include <openssl/crypto.h>

namespace {

// Lower-case hex of HMAC-SHA256 over the iv text followed by the ciphertext text, the same message
// EnvelopeSealer's HMAC takes; its 32 bytes give 64 characters, so a byte 0xa7 gives "a7".
std::string hexHmac(const crypto::Bytes &key, const std::string &iv, const std::string &ciphertext) {
  static const char kHex[] = "0123456789abcdef";
  const crypto::Bytes mac = crypto::hmacSha256(key, iv, ciphertext);
  std::string out;
  out.reserve(64);
  for (unsigned char b : mac) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

} // namespace

EncryptionHelper::EncryptionHelper(SecureStore &storage) : storage_(storage) {
  // Here rather than in the first load after sign-in.
  crypto::loadCipher();
}

crypto::Bytes EncryptionHelper::deriveKey(const std::string &password, const std::string &salt) {
  return crypto::deriveKey(password, salt);
}

// The salt is the base64 text of 16 random bytes (24 characters), and the key is derived from that
// text, not from the raw bytes; both are stored as base64 texts, the salt first.
void EncryptionHelper::storeMasterPassword(const std::string &password) {
  std::string salt = crypto::base64Encode(crypto::randomBytes(16));
  storage_.write(kSaltKey, salt);
  storage_.write(kDerivedKey, crypto::base64Encode(deriveKey(password, salt)));
}

// Gives the stored derived key's base64 text, not a password, or "" when none is stored; the
// comparisons below treat "" as no match.
std::string EncryptionHelper::getMasterPassword() {
  return storage_.read(kDerivedKey).value_or("");
}

std::string EncryptionHelper::getStoredSalt() {
  return storage_.read(kSaltKey).value_or("");
}

// True only when a key is stored and the password, derived with the stored salt, gives exactly
// that key's base64 text.
bool EncryptionHelper::verifyPassword(const std::string &password) {
  // Moved in, not copied: the one text of the stored key is wiped after.
  std::optional<std::string> stored(getMasterPassword());
  const bool same = passwordDerivesKey(password, getStoredSalt(), stored);
  crypto::wipe(*stored);
  return same;
}

// Compares the key's base64 text with the stored text in constant time; an absent or empty stored
// text is always a mismatch.
bool EncryptionHelper::isStoredKey(const crypto::Bytes &key, const std::optional<std::string> &storedKey) {
  if (!storedKey || storedKey->empty())
    return false;
  std::string text = crypto::base64Encode(key);
  const bool same = crypto::constantTimeEquals(text, *storedKey);
  crypto::wipe(text);
  return same;
}

bool EncryptionHelper::passwordDerivesKey(const std::string &password, const std::string &salt,
                                          const std::optional<std::string> &storedKey) {
  // Checked before deriving, so an empty store costs none of the 100000 HMAC rounds.
  if (!storedKey || storedKey->empty())
    return false;
  crypto::Bytes key = deriveKey(password, salt);
  const bool same = isStoredKey(key, storedKey);
  crypto::wipe(key);
  return same;
}

// The override, when set, comes before storage. The stored text must be present and valid base64,
// but its length is left to the callers, which check for 32 bytes.
crypto::Bytes EncryptionHelper::storedKey() {
  if (override_)
    return *override_;
  auto stored = storage_.read(kDerivedKey);
  if (!stored)
    throw VaultError(kMasterPasswordNotFound);
  auto key = crypto::base64Decode(*stored);
  if (!key)
    throw VaultError("The stored derived key is not valid base64.");
  return *key;
}

// Builds a FieldEncryptor, and with it a key schedule and a fresh IV draw, on each call; the empty
// text stays empty.
std::string EncryptionHelper::encryptWithKey(const crypto::Bytes &key, const std::string &text) {
  if (text.empty())
    return "";
  return FieldEncryptor(key).encrypt(text);
}

namespace {
// The plain text of `plain` into `out`. Every field text was written as
// UTF-8: bytes that are not (a wrong key whose last block happened to pass
// the padding check) are a field that does not decrypt, and give false.
// A room that has to grow is wiped before it goes.
bool assignText(std::string_view plain, std::string &out) {
  if (!crypto::isValidUtf8(plain))
    return false;
  if (plain.size() > out.capacity())
    crypto::wipe(out);
  out.assign(plain);
  return true;
}

// `iv` and `buf` are scratch space the caller may reuse between fields.
// The plain bytes of `text`, in `buf`; nothing when it does not decrypt.
std::optional<std::string_view> decryptBytes(crypto::Aes256CtrKey &aes, std::string_view text,
                                             crypto::Bytes &iv, crypto::Bytes &buf) {
  // 16 IV bytes take 24 base64 characters, so a shorter text cannot hold a field.
  if (text.size() < 24)
    return std::nullopt;
  // Makes room for the cipher bytes before decoding, so a buffer still holding an earlier field's
  // plain bytes is wiped if it has to move: a 48-character field needs (48 - 24) / 4 * 3 = 18
  // bytes.
  crypto::reserveWiped(buf, (text.size() - 24) / 4 * 3);
  if (!crypto::base64DecodeTo(text.substr(0, 24), iv) || iv.size() != 16 ||
      !crypto::base64DecodeTo(text.substr(24), buf) || buf.empty() || buf.size() % 16 != 0)
    return std::nullopt;
  aes.apply(iv.data(), buf.data(), buf.size(), buf.data());
  // PKCS#7: 1 to 16 bytes, each holding the count.
  const size_t n = buf.back();
  if (n == 0 || n > 16)
    return std::nullopt;
  for (size_t i = buf.size() - n; i < buf.size(); ++i)
    if (buf[i] != n)
      return std::nullopt;
  return std::string_view(reinterpret_cast<const char *>(buf.data()), buf.size() - n);
}

} // namespace

// Gives "" for a key that is not 32 bytes, a malformed field, bad padding or plain bytes that are
// not UTF-8, so a failure looks the same as an empty field.
std::string EncryptionHelper::decryptWithKey(const crypto::Bytes &key, const std::string &text) {
  if (key.size() != 32 || text.size() < 24)
    return "";
  crypto::Aes256CtrKey aes(key);
  crypto::Bytes iv, buf;
  const auto plain = decryptBytes(aes, text, iv, buf);
  std::string out;
  if (plain)
    assignText(*plain, out); // bytes that are not UTF-8 leave it empty
  crypto::wipe(buf);
  return out;
}

// Reads the stored key once per decryptor. A missing key throws, but one that is not valid base64
// or not 32 bytes leaves aes_ null, so every later field fails instead of throwing.
void FieldDecryptor::readKey() {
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

// Takes the key as given and never reads storage; a key that is not 32 bytes leaves aes_ null, and
// every field then fails.
FieldDecryptor::FieldDecryptor(SecureStore &storage, const crypto::Bytes &key) : storage_(storage) {
  if (key.size() == 32)
    aes_ = std::make_unique<crypto::Aes256CtrKey>(key);
  keyRead_ = true;
}

FieldDecryptor::~FieldDecryptor() {
  crypto::wipe(buf_);
}

// A decryptor for another thread, built from a copy of this one's key schedule after reading the
// stored key if needed. The twin counts as having read its key, so it never reads storage, and it
// has no key when this one has none.
FieldDecryptor FieldDecryptor::twin() {
  if (!keyRead_)
    readKey();
  FieldDecryptor other(storage_);
  other.keyRead_ = true;
  if (aes_)
    other.aes_ = std::make_unique<crypto::Aes256CtrKey>(*aes_);
  return other;
}

// With an override, the decryptor is keyed now; otherwise it reads the stored key on its first
// use.
FieldDecryptor EncryptionHelper::decryptor() {
  return override_ ? FieldDecryptor(storage_, *override_) : FieldDecryptor(storage_);
}

// The batch ends first, then the override's key bytes are overwritten before they are freed.
void EncryptionHelper::clearKeyOverride() {
  endBatch();
  if (override_)
    OPENSSL_cleanse(override_->data(), override_->size());
  override_.reset();
}

// A failure and an empty field both give ""; tryDecrypt gives nothing on failure.
std::string FieldDecryptor::decrypt(std::string_view text) {
  std::string out;
  decryptInto(text, out);
  return out;
}

std::optional<std::string> FieldDecryptor::tryDecrypt(std::string_view text) {
  std::string out;
  if (!decryptInto(text, out))
    return std::nullopt;
  return out;
}

// On failure out is left empty and the result is false; the decoding, padding and UTF-8 checks are
// those of decryptBytes and assignText.
bool FieldDecryptor::decryptInto(std::string_view text, std::string &out) {
  if (!keyRead_)
    readKey();
  if (text.empty()) { // "" stays "": it was never encrypted
    out.clear();
    return true;
  }
  const auto plain = aes_ ? decryptBytes(*aes_, text, iv_, buf_) : std::nullopt;
  if (!plain) {
    out.clear();
    return false;
  }
  if (!assignText(*plain, out)) {
    out.clear();
    return false;
  }
  return true;
}

// Decrypts many fields with one batched cipher pass. First each field's counter block and cipher
// bytes are decoded into iv_ and buf_, then applyEach enciphers them together, then each field's
// padding and UTF-8 are checked in field order. A field that fails ends with ok false and an empty
// out.
void FieldDecryptor::decryptEach(std::span<Field> fields) {
  if (fields.empty())
    return;
  if (!keyRead_)
    readKey();
  // Every field's counter block and cipher text back to back, decoded from
  // base64; a field that fails here is done.
  size_t room = 0;
  // A field's decoded bytes number at most text.size() / 4 * 3, so the sum bounds buf_: two
  // 48-character fields give 36 + 36 = 72 bytes, of which 16 + 16 are used.
  for (const Field &f : fields)
    room += f.text.size() / 4 * 3;
  // Room for a counter block per field, though only the fields that decode take one.
  iv_.resize(16 * fields.size());
  crypto::reserveWiped(buf_, room);
  buf_.resize(room);
  sizes_.clear();
  size_t used = 0;
  for (Field &f : fields) {
    f.ok = f.text.empty(); // "" stays "": it was never encrypted
    f.out->clear();
    if (f.ok || !aes_ || f.text.size() < 24)
      continue;
    unsigned char iv[18]; // 24 base64 characters without padding give 18 bytes
    const auto ivSize = crypto::base64DecodeInto(f.text.substr(0, 24), iv);
    if (!ivSize || *ivSize != 16)
      continue;
    // The cipher bytes land right after those already kept; a field that then fails leaves used
    // unchanged, so the next field writes over its bytes.
    const auto size = crypto::base64DecodeInto(f.text.substr(24), buf_.data() + used);
    if (!size || *size == 0 || *size % 16 != 0)
      continue;
    f.ok = true;
    std::memcpy(iv_.data() + 16 * sizes_.size(), iv, 16);
    sizes_.push_back(*size);
    used += *size;
  }
  if (sizes_.empty())
    return;
  aes_->applyEach(iv_.data(), sizes_.data(), sizes_.size(), buf_.data());
  size_t at = 0, m = 0;
  // Walks the fields in the same order, so the m-th field still ok with a non-empty text is entry
  // m of sizes_, and its bytes start at the sum of the sizes before it.
  for (Field &f : fields) {
    if (!f.ok || f.text.empty())
      continue;
    const unsigned char *bytes = buf_.data() + at;
    const size_t size = sizes_[m++];
    at += size;
    // PKCS#7: 1 to 16 bytes, each holding the count.
    const size_t n = bytes[size - 1];
    f.ok = n >= 1 && n <= 16 &&
           std::all_of(bytes + size - n, bytes + size, [n](unsigned char b) { return b == n; });
    if (f.ok)
      f.ok = assignText(std::string_view(reinterpret_cast<const char *>(bytes), size - n), *f.out);
    if (!f.ok)
      f.out->clear();
  }
}

namespace {
const crypto::Bytes &derivedKeyChecked(const crypto::Bytes &key) {
  if (key.size() != 32)
    throw VaultError("The derived key has the wrong length.");
  return key;
}
} // namespace

// Writes the ciphertext text to the sealer's own string, the one finish puts into the envelope.
EnvelopeSealer::EnvelopeSealer(const crypto::Bytes &key) : EnvelopeSealer(key, own_) {}

// The IV is drawn and its text made before the cipher is keyed; a key that is not 32 bytes throws.
// The HMAC starts with the iv text, as hexHmac does, so the ciphertext text that follows completes
// the same message.
EnvelopeSealer::EnvelopeSealer(const crypto::Bytes &key, std::string &out, bool macBehind)
    : iv_(crypto::randomBytes(16)), ivText_(crypto::base64Encode(iv_)), aes_(derivedKeyChecked(key), iv_),
      mac_(key), out_(&out), macBehind_(macBehind) {
  mac_.update(ivText_);
}

EnvelopeSealer::~EnvelopeSealer() {
  stopMac();
}

// Sets ending_ under the lock so that the loop returns once it has taken what is left, then joins
// and hands back the thread's exception, if any, for the caller to rethrow; with no thread it does
// nothing.
std::exception_ptr EnvelopeSealer::stopMac() {
  if (!macThread_)
    return nullptr;
  {
    std::lock_guard lock(macMutex_);
    ending_ = true;
  }
  macMoved_.notify_all();
  const std::exception_ptr error = macThread_->join();
  macThread_.reset();
  return error;
}

// Runs on the HMAC thread. It takes the range from macked_ to produced_ of the text at base_ under
// the lock, then feeds that range to the HMAC outside the lock; the range stays in place because
// the appender waits for macked_ to reach produced_ before growing the text.
void EnvelopeSealer::macLoop() {
  for (;;) {
    const char *base;
    size_t from, to;
    {
      std::unique_lock lock(macMutex_);
      macMoved_.wait(lock, [&] { return produced_ > macked_ || ending_; });
      if (produced_ == macked_)
        return; // ending, and all taken
      base = base_;
      from = macked_;
      to = produced_;
    }
    try {
      mac_.update(std::string_view(base + from, to - from));
    } catch (...) {
      // Whoever waits for the HMAC waits no longer; the failure goes back at
      // the join.
      {
        std::lock_guard lock(macMutex_);
        macked_ = produced_ = to;
        ending_ = true;
      }
      macMoved_.notify_all();
      throw;
    }
    {
      std::lock_guard lock(macMutex_);
      macked_ = to;
    }
    macMoved_.notify_all();
  }
}

void EnvelopeSealer::appendBase64(const unsigned char *data, size_t size) {
  std::string &out = *out_;
  const size_t before = out.size();
  if (!macBehind_) {
    crypto::base64Append(out, data, size);
    mac_.update(std::string_view(out).substr(before));
    return;
  }
  // The thread starts with the first append, at the string's current end, so text already in a
  // caller's string is left out of the HMAC.
  if (!macThread_) {
    // The ciphertext text begins here.
    produced_ = macked_ = before;
    base_ = out.data();
    macThread_ = std::make_unique<SideThread>([this] { macLoop(); });
    if (!macThread_->started()) {
      // No second thread: the HMAC takes the text here as it comes. The
      // loop, run at the drop, finds it ending with nothing to take.
      ending_ = true;
      macThread_.reset();
      macBehind_ = false;
      appendBase64(data, size);
      return;
    }
  }
  // size bytes give (size + 2) / 3 * 4 characters, so 49152 bytes give 65536; when these do not
  // fit in the spare room, the append would move the text, so it first waits for the HMAC thread
  // to take everything so far.
  if (out.capacity() - before < (size + 2) / 3 * 4) {
    // Growing moves the text: only once the HMAC has taken all of it.
    std::unique_lock lock(macMutex_);
    macMoved_.wait(lock, [&] { return macked_ == produced_; });
  }
  crypto::base64Append(out, data, size);
  {
    std::lock_guard lock(macMutex_);
    base_ = out.data();
    produced_ = out.size();
  }
  macMoved_.notify_all();
}

// Only whole groups of 3 bytes are encoded; the 0 to 2 left over wait in carry_ in front of the
// next piece, so no base64 padding appears before the end.
void EnvelopeSealer::encrypt(const unsigned char *data, size_t size) {
  // Pieces small enough to stay in cache from AES to base64 to the HMAC.
  constexpr size_t kPiece = 3 * 16384;
  // kPiece is a multiple of 3, and the two extra bytes hold the carry.
  scratch_.resize(2 + kPiece);
  while (size > 0) {
    const size_t n = std::min(kPiece, size);
    std::memcpy(scratch_.data(), carry_, carried_);
    aes_.update(data, n, scratch_.data() + carried_);
    const size_t total = carried_ + n;
    // For example, 2 carried bytes and a full piece make 49154, of which 49152 are encoded and 2
    // carried on.
    const size_t whole = total / 3 * 3;
    appendBase64(scratch_.data(), whole);
    carried_ = total - whole;
    std::memcpy(carry_, scratch_.data() + whole, carried_);
    data += n;
    size -= n;
  }
}

// fed_ counts plain bytes for the padding; for the own string, room for about the text's base64 is
// reserved ahead.
void EnvelopeSealer::feed(std::string_view text) {
  if (out_ == &own_)
    own_.reserve(own_.size() + text.size() / 3 * 4 + 32);
  fed_ += text.size();
  encrypt(reinterpret_cast<const unsigned char *>(text.data()), text.size());
}

std::string EnvelopeSealer::finishHmac() {
  unsigned char pad[16];
  // For example, 20 bytes fed give 12 bytes of 12, and 32 bytes give a full block of 16s.
  const size_t n = 16 - fed_ % 16; // PKCS#7: 1 to 16 bytes, each holding the count
  std::memset(pad, static_cast<int>(n), n);
  encrypt(pad, n);
  // The last carried bytes are encoded here with base64 padding, ending the ciphertext text; only
  // after that is the HMAC thread stopped, so the final value covers all of it.
  appendBase64(carry_, carried_);
  if (const std::exception_ptr error = stopMac())
    std::rethrow_exception(error);
  static const char kHex[] = "0123456789abcdef";
  std::string hmac;
  hmac.reserve(64);
  for (unsigned char b : mac_.final()) {
    hmac += kHex[b >> 4];
    hmac += kHex[b & 15];
  }
  OPENSSL_cleanse(scratch_.data(), scratch_.size());
  return hmac;
}

// Only for a sealer that writes to its own string; the iv text and ciphertext are moved into the
// object.
nlohmann::ordered_json EnvelopeSealer::finish() {
  if (out_ != &own_)
    throw std::logic_error("The ciphertext text is in the caller's string.");
  std::string hmac = finishHmac();
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["iv"] = std::move(ivText_);
  out["ciphertext"] = std::move(own_);
  out["hmac"] = std::move(hmac);
  return out;
}

nlohmann::ordered_json EncryptionHelper::encryptWithDerivedKey(const crypto::Bytes &key,
                                                               const std::string &text) {
  EnvelopeSealer sealer(key);
  sealer.feed(text);
  return sealer.finish();
}

// The HMAC check comes before anything else decides the result. An inauthentic envelope gives
// nothing even when its iv is malformed, an authentic one with a bad iv throws, and one that does
// not decrypt or unpad gives nothing. Malformed UTF-8 in the plain text becomes U+FFFD.
std::optional<std::string> EncryptionHelper::decryptWithDerivedKey(const std::string &ciphertext,
                                                                   const std::string &hmac,
                                                                   const std::string &iv,
                                                                   const crypto::Bytes &key) {
  // Exact, case-sensitive and in constant time: only lower-case hex matches.
  bool authentic = false;
  auto check = [&] { authentic = crypto::constantTimeEquals(hexHmac(key, iv, ciphertext), hmac); };
  crypto::Bytes buf;
  // Overwrites the decrypted bytes on every way out of the function, exceptions included.
  struct Wipe {
    crypto::Bytes &b;
    ~Wipe() { OPENSSL_cleanse(b.data(), b.size()); }
  } wipe{buf};
  // A file of megabytes is checked on a second thread while this one
  // decodes and decrypts; nothing decrypted leaves before the check passes.
  std::optional<SideThread> worker;
  // At 1 << 20 ciphertext characters or more, the check runs on a worker thread; below that it
  // runs on this thread after decryption.
  if (ciphertext.size() >= (size_t{1} << 20))
    worker.emplace(check);
  const auto ivBytes = crypto::base64Decode(iv);
  bool usable = ivBytes && ivBytes->size() == 16 && key.size() == 32 &&
                crypto::base64DecodeTo(ciphertext, buf) && !buf.empty() && buf.size() % 16 == 0;
  if (usable) {
    crypto::Aes256CtrKey(key).apply(ivBytes->data(), buf.data(), buf.size(), buf.data());
    // PKCS#7: 1 to 16 bytes, each holding the count.
    const size_t n = buf.back();
    usable = n >= 1 && n <= 16 &&
             std::all_of(buf.end() - static_cast<std::ptrdiff_t>(n), buf.end(),
                         [n](unsigned char b) { return b == n; });
    if (usable)
      buf.resize(buf.size() - n);
  }
  // authentic is read only once the worker has finished or the check has run here.
  if (worker)
    worker->wait();
  else
    check();
  if (!authentic)
    return std::nullopt;
  if (!ivBytes || ivBytes->size() != 16)
    throw VaultError("The vault file's iv is not a 16-byte base64 text.");
  if (!usable)
    return std::nullopt;
  return crypto::sanitizeUtf8(std::string_view(reinterpret_cast<const char *>(buf.data()), buf.size()));
}

// Inside a WriteBatch the batch's encryptor is used; otherwise the stored key is read and its
// length checked on every call.
std::string EncryptionHelper::encryptText(const std::string &text) {
  if (text.empty())
    return "";
  if (batch_)
    return batch_->encrypt(text);
  crypto::Bytes key = storedKey();
  if (key.size() != 32)
    throw VaultError("The stored derived key has the wrong length.");
  return encryptWithKey(key, text);
}

// Reads and checks the stored key once, keys both the batch encryptor and the batch reader with
// it, then overwrites the local copy; the destructor ends the batch.
EncryptionHelper::WriteBatch::WriteBatch(EncryptionHelper &helper) : helper_(helper) {
  crypto::Bytes key = helper_.storedKey();
  if (key.size() != 32)
    throw VaultError("The stored derived key has the wrong length.");
  helper_.batch_ = std::make_unique<FieldEncryptor>(key);
  helper_.batchReader_ = std::make_unique<FieldDecryptor>(helper_.storage_, key);
  OPENSSL_cleanse(key.data(), key.size());
}

EncryptionHelper::WriteBatch::~WriteBatch() {
  helper_.endBatch();
}

namespace {
constexpr size_t kIvBatch = 16 * 256;
}

FieldEncryptor::FieldEncryptor(const crypto::Bytes &key) : aes_(key) {}

FieldEncryptor::~FieldEncryptor() {
  OPENSSL_cleanse(buf_.data(), buf_.size());
}

std::string FieldEncryptor::encrypt(std::string_view text) {
  if (text.empty())
    return "";
  // The first text draws a single 16-byte IV; after that, IVs are drawn 256 at a time (kIvBatch
  // bytes), and each is used for one text.
  if (ivsUsed_ == ivs_.size()) {
    // One text alone draws only its own IV.
    ivs_ = crypto::randomBytes(ivs_.empty() ? 16 : kIvBatch);
    ivsUsed_ = 0;
  }
  const unsigned char *iv = ivs_.data() + ivsUsed_;
  ivsUsed_ += 16;
  // PKCS#7: 1 to 16 bytes, each holding the count.
  const size_t pad = 16 - text.size() % 16;
  crypto::reserveWiped(buf_, text.size() + pad); // no growth after the plain text is in
  buf_.assign(text.begin(), text.end());
  buf_.insert(buf_.end(), pad, static_cast<unsigned char>(pad));
  aes_.apply(iv, buf_.data(), buf_.size(), buf_.data());
  std::string out;
  // The 16 IV bytes give 24 characters with padding, which decryptBytes splits off again; a 5-byte
  // text gets 11 bytes of padding, one block, and 24 + 24 = 48 characters.
  out.reserve(24 + (buf_.size() + 2) / 3 * 4);
  crypto::base64Append(out, iv, 16);
  crypto::base64Append(out, buf_.data(), buf_.size());
  OPENSSL_cleanse(buf_.data(), buf_.size());
  return out;
}

// Builds a decryptor on each call, so without an override the stored key is read each time; a
// failure gives "".
std::string EncryptionHelper::decryptText(const std::string &text) {
  return decryptor().decrypt(text);
}
