#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Thin, allocation-light wrappers over OpenSSL's libcrypto.
namespace crypto {

using Bytes = std::vector<unsigned char>;

Bytes toBytes(std::string_view text);
std::string toString(const Bytes &bytes);

// Standard base64 with padding. decode is strict: wrong length, a character
// outside the alphabet or misplaced padding gives nothing.
std::string base64Encode(const unsigned char *data, size_t size);
void base64Append(std::string &out, const unsigned char *data, size_t size);
inline std::string base64Encode(const Bytes &b) {
  return base64Encode(b.data(), b.size());
}
std::optional<Bytes> base64Decode(std::string_view text);
// The same into a buffer the caller reuses; false where base64Decode gives nothing.
bool base64DecodeTo(std::string_view text, Bytes &out);
// The same to `out`, which has room for text.size() / 4 * 3 bytes: the count
// written, or none.
std::optional<size_t> base64DecodeInto(std::string_view text, unsigned char *out);

// Cryptographically secure random bytes (RAND_bytes); throws when the
// generator cannot deliver.
Bytes randomBytes(size_t count);

Bytes hmacSha256(const Bytes &key, const unsigned char *data, size_t size);
// HMAC-SHA256 over `first` immediately followed by `second`, without joining them.
Bytes hmacSha256(const Bytes &key, std::string_view first, std::string_view second);

// HMAC-SHA256 over a message given in pieces.
class HmacSha256 {
public:
  explicit HmacSha256(const Bytes &key);
  ~HmacSha256();
  HmacSha256(const HmacSha256 &) = delete;
  HmacSha256 &operator=(const HmacSha256 &) = delete;
  void update(std::string_view data);
  Bytes final();

private:
  void *ctx_; // HMAC_CTX
};

// The vault's key rule: U1 = HMAC(K, salt text), result = U2 ^ ... ^ U100000.
// Not PBKDF2 (U1 left out, no block index); stored keys depend on exactly this.
inline constexpr int kDeriveIterations = 100000;
Bytes deriveKey(std::string_view password, std::string_view saltText, int iterations = kDeriveIterations);

// AES-256-CTR, the counter being the whole 16-byte block, big-endian. The same
// call encrypts and decrypts. Throws on a key that is not 32 bytes.
Bytes aes256Ctr(const Bytes &key, const Bytes &iv, const unsigned char *data, size_t size);

// Loads the block cipher's implementation now (the library's first use of it
// reads its configuration) rather than within the first decryption.
void loadCipher();

// The same cipher under one key for many messages: the key schedule is made
// once, each message only sets its counter block.
class Aes256CtrKey {
public:
  explicit Aes256CtrKey(const Bytes &key); // throws on a key that is not 32 bytes
  ~Aes256CtrKey();
  // A copy of the key schedule, for use on another thread.
  Aes256CtrKey(const Aes256CtrKey &other);
  Aes256CtrKey &operator=(const Aes256CtrKey &) = delete;
  // Writes `size` bytes to `out`.
  void apply(const unsigned char iv[16], const unsigned char *data, size_t size, unsigned char *out);
  // Several messages in place, each under its own counter block, with the
  // counter blocks of all of them enciphered together: message i is the
  // sizes[i] bytes that follow message i - 1 in `data`, under the block at
  // ivs + 16 * i.
  void applyEach(const unsigned char *ivs, const size_t *sizes, size_t count, unsigned char *data);

private:
  void *ctx_; // EVP_CIPHER_CTX
};

// AES-256-CTR as aes256Ctr does it, over a message given in pieces of any
// length: the counter runs on from one piece to the next.
class Aes256CtrStream {
public:
  Aes256CtrStream(const Bytes &key, const Bytes &iv); // throws on a wrong key or IV length
  ~Aes256CtrStream();
  Aes256CtrStream(const Aes256CtrStream &) = delete;
  Aes256CtrStream &operator=(const Aes256CtrStream &) = delete;
  // Writes `size` bytes to `out` (which may be `data`).
  void update(const unsigned char *data, size_t size, unsigned char *out);

private:
  void *ctx_; // EVP_CIPHER_CTX
};

Bytes pkcs7Pad(const Bytes &data, size_t block = 16);
// Nothing when the padding does not check out.
std::optional<Bytes> pkcs7Unpad(const Bytes &data, size_t block = 16);

// Equality that takes the same time wherever the first difference lies.
bool constantTimeEquals(std::string_view a, std::string_view b);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points above U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// UTF-8 decoding that puts U+FFFD in place of every malformed sequence.
// Grows its result without leaving copies of the text in freed memory.
std::string sanitizeUtf8(std::string_view bytes);

// Overwrites the whole room of a text or buffer that held decrypted bytes
// (for a short text, the room inside the object) and empties it, before it
// is reused or freed: freed memory keeps whatever was last written there.
void wipe(std::string &text);
void wipe(Bytes &bytes);
// Makes room for `size` bytes in `bytes`, wiping the old room first when it
// has to move; the contents are kept only up to the old size.
void reserveWiped(Bytes &bytes, size_t size);
// Room for `more` bytes past the end of `text` for appending to it: when the
// text has to move, it at least doubles its room and the old one is wiped
// before it is freed.
void makeRoomWiped(std::string &text, size_t more);

} // namespace crypto
