/*
 * Byte conversions, base64, random bytes, HMAC-SHA256, a password-based key derivation, AES-256 in
 * counter mode, PKCS#7 padding, UTF-8 checks and buffer wiping, all over OpenSSL. HmacSha256 and
 * the two AES classes each own an OpenSSL context behind an opaque ctx_ and free it in their
 * destructors. The key derivation drives SHA256_Transform directly on precomputed pad states
 * instead of calling HMAC on each pass. Counter mode comes in three forms: a one-shot call, a
 * keyed ECB context that enciphers counter blocks itself for many messages, and an EVP stream for
 * chunked input. Buffers that held secrets are cleansed, and makeRoomWiped and reserveWiped grow
 * buffers without leaving an unwiped copy behind.
 */
#define OPENSSL_SUPPRESS_DEPRECATED // SHA256_Transform: the KDF's inner loop
#include "core/crypto/crypto.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <stdexcept>

namespace crypto {

// Copies byte for byte with no encoding check; toString is its inverse.
Bytes toBytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}
std::string toString(const Bytes &bytes) {
  return std::string(bytes.begin(), bytes.end());
}

namespace {
// EVP takes an int length: longer input goes in pieces of whole groups.
constexpr size_t kEncodePiece = size_t{3} << 28;
// 3 << 28 input bytes encode to exactly 4 << 28 characters, which fits an int. Both pieces are
// whole groups, so only the final piece can carry padding.
constexpr size_t kDecodePiece = size_t{4} << 28;

// The 64 alphabet characters only, with neither '=' nor whitespace.
bool isBase64Char(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}
} // namespace

// Appends, so existing content of out stays in front. The room is 4 characters per started 3-byte
// group, e.g. 5 bytes become 8 characters. Each EVP_EncodeBlock call returns the characters it
// wrote, which advances o.
void base64Append(std::string &out, const unsigned char *data, size_t size) {
  // Written through a pointer into the sized string: vault files run to
  // megabytes of base64. EVP's closing NUL lands on the string's own.
  const size_t start = out.size();
  out.resize(start + (size + 2) / 3 * 4);
  auto *o = reinterpret_cast<unsigned char *>(out.data() + start);
  for (size_t done = 0; done < size;) {
    const size_t n = std::min(kEncodePiece, size - done);
    o += EVP_EncodeBlock(o, data + done, static_cast<int>(n));
    done += n;
  }
}

std::string base64Encode(const unsigned char *data, size_t size) {
  std::string out;
  base64Append(out, data, size);
  return out;
}

// Decodes into out, which must hold at least text.size() / 4 * 3 bytes, and returns the byte
// count. It returns none for a length that is not a multiple of 4, misplaced padding or bad
// characters; empty text gives 0.
std::optional<size_t> base64DecodeInto(std::string_view text, unsigned char *out) {
  const size_t size = text.size();
  if (size % 4 != 0)
    return std::nullopt;
  if (size == 0)
    return 0;
  // EVP trims whitespace at either end and reads "=" anywhere as zero bits;
  // ours takes neither, so the ends and the padding are checked here.
  const auto *p = reinterpret_cast<const unsigned char *>(text.data());
  // pad counts up to two trailing '=': "QQ==" gives 2 and "QUI=" gives 1. Any further '=' lies
  // before the padding, so the memchr below finds it.
  const size_t pad = p[size - 1] != '=' ? 0 : p[size - 2] != '=' ? 1 : 2;
  if (!isBase64Char(p[size - 1 - pad]) || std::memchr(p, '=', size - pad) != nullptr)
    return std::nullopt;
  size_t written = 0;
  for (size_t done = 0; done < size;) {
    const size_t n = std::min(kDecodePiece, size - done);
    // Each piece is trimmed on its own: its ends must be no whitespace.
    if (!isBase64Char(p[done]) || (done + n < size && !isBase64Char(p[done + n - 1])))
      return std::nullopt;
    // EVP_DecodeBlock writes 3 bytes per 4 characters, padding included, which is why pad is
    // subtracted at the end: "QQ==" yields 3 bytes, of which 1 is counted.
    const int got = EVP_DecodeBlock(out + written, p + done, static_cast<int>(n));
    if (got < 0)
      return std::nullopt;
    written += static_cast<size_t>(got);
    done += n;
  }
  return written - pad;
}

// out is sized to the most a valid text can yield and then cut to the real count; on failure it is
// left empty.
bool base64DecodeTo(std::string_view text, Bytes &out) {
  out.resize(text.size() / 4 * 3);
  const auto n = base64DecodeInto(text, out.data());
  out.resize(n.value_or(0));
  return n.has_value();
}

std::optional<Bytes> base64Decode(std::string_view text) {
  Bytes out;
  if (!base64DecodeTo(text, out))
    return std::nullopt;
  return out;
}

// A count of zero returns an empty vector without calling the generator; a failure throws instead
// of returning the zero-filled buffer.
Bytes randomBytes(size_t count) {
  Bytes out(count);
  if (count > 0 && RAND_bytes(out.data(), static_cast<int>(count)) != 1)
    throw std::runtime_error("The secure random generator failed.");
  return out;
}

// An empty key or message passes the address of a static byte with length 0, so OpenSSL gets a
// valid pointer even when the vector's data() is null.
Bytes hmacSha256(const Bytes &key, const unsigned char *data, size_t size) {
  Bytes out(32);
  unsigned int len = 32;
  static const unsigned char empty = 0;
  if (!HMAC(EVP_sha256(), key.empty() ? &empty : key.data(), static_cast<int>(key.size()),
            size ? data : &empty, size, out.data(), &len))
    throw std::runtime_error("HMAC-SHA256 failed.");
  return out;
}

// compressInto and deriveKey byte-swap native state words to get SHA-256's big-endian bytes; on a
// big-endian host those swaps would scramble the result.
static_assert(std::endian::native == std::endian::little, "the key rule's word order assumes it");

// A failed allocation or initialisation frees the context and throws, so a constructed object
// always holds a ready context.
HmacSha256::HmacSha256(const Bytes &key) : ctx_(HMAC_CTX_new()) {
  static const unsigned char empty = 0;
  auto *ctx = static_cast<HMAC_CTX *>(ctx_);
  if (!ctx || !HMAC_Init_ex(ctx, key.empty() ? &empty : key.data(), static_cast<int>(key.size()),
                            EVP_sha256(), nullptr)) {
    HMAC_CTX_free(ctx);
    throw std::runtime_error("HMAC-SHA256 failed.");
  }
}

HmacSha256::~HmacSha256() {
  HMAC_CTX_free(static_cast<HMAC_CTX *>(ctx_));
}

// Empty input is skipped; several updates MAC the concatenation of their inputs.
void HmacSha256::update(std::string_view data) {
  if (!data.empty() && !HMAC_Update(static_cast<HMAC_CTX *>(ctx_),
                                    reinterpret_cast<const unsigned char *>(data.data()), data.size()))
    throw std::runtime_error("HMAC-SHA256 failed.");
}

Bytes HmacSha256::final() {
  Bytes out(32);
  unsigned int len = 32;
  if (!HMAC_Final(static_cast<HMAC_CTX *>(ctx_), out.data(), &len))
    throw std::runtime_error("HMAC-SHA256 failed.");
  return out;
}

// The MAC of first followed by second as one message: ("ab", "c") gives the same tag as ("abc",
// "").
Bytes hmacSha256(const Bytes &key, std::string_view first, std::string_view second) {
  HmacSha256 mac(key);
  mac.update(first);
  mac.update(second);
  return mac.final();
}

namespace {

// HMAC-SHA256 over a 32-byte message costs two compressions once the padded
// key states are known. The message block is laid out once; only its first
// 32 bytes change from iteration to iteration.
void initBlock(unsigned char block[64]) {
  std::memset(block, 0, 64);
  // SHA-256 padding follows the 32 message bytes: a 0x80 byte, zeros, then the bit length
  // big-endian at the end. Bytes 0 to 31 are overwritten with each new message.
  block[32] = 0x80;
  block[62] = 0x03; // message length: 64 + 32 bytes = 768 bits
}

// Restores a precomputed pad state into ctx, compresses the one prepared block, and writes the
// digest big-endian to out32. ctx.h keeps the native-order words, which deriveKey XORs directly.
inline void compressInto(SHA256_CTX &ctx, const SHA256_CTX &start, const unsigned char block[64],
                         unsigned char *out32) {
  std::memcpy(ctx.h, start.h, sizeof ctx.h);
  SHA256_Transform(&ctx, block);
  uint32_t words[8];
  for (int i = 0; i < 8; ++i)
    words[i] = __builtin_bswap32(ctx.h[i]);
  std::memcpy(out32, words, sizeof words);
}

} // namespace

// The password keys an HMAC over the salt text to give u. Each later pass MACs the previous
// 32-byte result and XORs it into acc, so the loop runs iterations - 1 times. The HMAC is done
// inline so that each pass costs two compressions.
Bytes deriveKey(std::string_view password, std::string_view saltText, int iterations) {
  Bytes key = toBytes(password);
  Bytes u = hmacSha256(key, reinterpret_cast<const unsigned char *>(saltText.data()), saltText.size());

  unsigned char k[64] = {0};
  // A key over 64 bytes is replaced by its SHA-256, as HMAC requires; a shorter key is zero-padded
  // in k.
  if (key.size() > 64)
    SHA256(key.data(), key.size(), k);
  else if (!key.empty())
    std::memcpy(k, key.data(), key.size());
  unsigned char ipad[64], opad[64];
  for (int i = 0; i < 64; ++i) {
    ipad[i] = k[i] ^ 0x36;
    opad[i] = k[i] ^ 0x5c;
  }
  SHA256_CTX inner, outer, work;
  SHA256_Init(&inner);
  // Each pad is one full block, so after one transform, inner and outer hold the states that every
  // HMAC with this key starts from.
  SHA256_Transform(&inner, ipad);
  SHA256_Init(&outer);
  SHA256_Transform(&outer, opad);
  work = inner;

  unsigned char innerBlock[64], outerBlock[64];
  uint32_t acc[8] = {0}; // XOR of the outer states, in SHA-256 word order
  initBlock(innerBlock);
  initBlock(outerBlock);
  // innerBlock starts with u. After that the two compressInto calls alternate: the inner hash goes
  // into outerBlock, and the outer hash, which is the next pass's message, goes back into
  // innerBlock.
  std::memcpy(innerBlock, u.data(), 32);
  for (int i = 2; i <= iterations; ++i) {
    compressInto(work, inner, innerBlock, outerBlock);
    compressInto(work, outer, outerBlock, innerBlock);
    // work.h holds the pass's result as native words, so the XOR needs no byte swap until the end.
    for (int j = 0; j < 8; ++j)
      acc[j] ^= work.h[j];
  }
  Bytes result(32);
  // Each accumulated word is swapped to big-endian, giving the bytes a SHA-256 digest would have.
  for (int j = 0; j < 8; ++j) {
    uint32_t be = __builtin_bswap32(acc[j]);
    std::memcpy(result.data() + 4 * j, &be, 4);
  }
  // Every intermediate derived from the password is cleansed, including the local copy of the
  // password itself.
  OPENSSL_cleanse(k, sizeof k);
  OPENSSL_cleanse(ipad, sizeof ipad);
  OPENSSL_cleanse(opad, sizeof opad);
  OPENSSL_cleanse(innerBlock, sizeof innerBlock);
  OPENSSL_cleanse(outerBlock, sizeof outerBlock);
  OPENSSL_cleanse(acc, sizeof acc);
  OPENSSL_cleanse(&inner, sizeof inner);
  OPENSSL_cleanse(&outer, sizeof outer);
  OPENSSL_cleanse(&work, sizeof work);
  OPENSSL_cleanse(key.data(), key.size());
  return result;
}

// A one-shot counter-mode transform, so the same call both encrypts and decrypts. out gets 16
// spare bytes for the final call and is then cut to the bytes actually produced.
Bytes aes256Ctr(const Bytes &key, const Bytes &iv, const unsigned char *data, size_t size) {
  if (key.size() != 32)
    throw std::invalid_argument("AES-256 needs a 32-byte key.");
  if (iv.size() != 16)
    throw std::invalid_argument("AES-CTR needs a 16-byte counter block.");
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      EVP_CIPHER_CTX_free);
  Bytes out(size + 16);
  int len = 0, total = 0;
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_ctr(), nullptr, key.data(), iv.data()) != 1)
    throw std::runtime_error("AES-CTR could not be set up.");
  // Zero-length data skips the update, and the result is then empty.
  if (size > 0) {
    if (EVP_EncryptUpdate(ctx.get(), out.data(), &len, data, static_cast<int>(size)) != 1)
      throw std::runtime_error("AES-CTR failed.");
    total = len;
  }
  if (EVP_EncryptFinal_ex(ctx.get(), out.data() + total, &len) != 1)
    throw std::runtime_error("AES-CTR failed.");
  out.resize(total + len);
  return out;
}

namespace {
// Fetched once for the process: every key schedule then skips the lookup.
const EVP_CIPHER *aes256Ecb() {
  // The fetch runs once, on first use; if it returns null, the built-in EVP_aes_256_ecb is used
  // instead.
  static EVP_CIPHER *const fetched = EVP_CIPHER_fetch(nullptr, "AES-256-ECB", nullptr);
  return fetched ? fetched : EVP_aes_256_ecb();
}
} // namespace

// Calling this early moves the one-off fetch out of the first key setup.
void loadCipher() {
  (void)aes256Ecb();
}

// CTR built on the block cipher itself: the counter blocks are enciphered in
// batches and XORed in, so no message needs the context set up again.
Aes256CtrKey::Aes256CtrKey(const Bytes &key) : ctx_(nullptr) {
  if (key.size() != 32)
    throw std::invalid_argument("AES-256 needs a 32-byte key.");
  // An ECB context with padding off: each update returns exactly the bytes it is given, one
  // enciphered block per 16 counter bytes.
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  if (!ctx || EVP_EncryptInit_ex(ctx, aes256Ecb(), nullptr, key.data(), nullptr) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx, 0) != 1) {
    EVP_CIPHER_CTX_free(ctx);
    throw std::runtime_error("AES-CTR could not be set up.");
  }
  ctx_ = ctx;
}

// A copy gets its own duplicated context with the same key schedule, so the two can be used and
// freed independently.
Aes256CtrKey::Aes256CtrKey(const Aes256CtrKey &other) : ctx_(nullptr) {
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  if (!ctx || EVP_CIPHER_CTX_copy(ctx, static_cast<const EVP_CIPHER_CTX *>(other.ctx_)) != 1) {
    EVP_CIPHER_CTX_free(ctx);
    throw std::runtime_error("AES-CTR could not be set up.");
  }
  ctx_ = ctx;
}

Aes256CtrKey::~Aes256CtrKey() {
  EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX *>(ctx_)); // also wipes the key schedule
}

// Each batch copies up to 64 consecutive counter values, enciphers them in one call and XORs the
// keystream into out. The counter carries across all 16 bytes, so ...00 FF becomes ...01 00. For
// size 20, one batch of 2 blocks is made and only 20 keystream bytes are used.
void Aes256CtrKey::apply(const unsigned char iv[16], const unsigned char *data, size_t size,
                         unsigned char *out) {
  constexpr size_t kBatch = 64; // blocks enciphered per call
  unsigned char counters[kBatch * 16], stream[kBatch * 16];
  unsigned char ctr[16];
  std::memcpy(ctr, iv, 16);
  auto *ctx = static_cast<EVP_CIPHER_CTX *>(ctx_);
  for (size_t done = 0; done < size;) {
    const size_t blocks = std::min(kBatch, (size - done + 15) / 16);
    for (size_t b = 0; b < blocks; ++b) {
      std::memcpy(counters + 16 * b, ctr, 16);
      for (int k = 15; k >= 0 && ++ctr[k] == 0; --k) // the whole block, big-endian
        ;
    }
    int len = 0;
    if (EVP_EncryptUpdate(ctx, stream, &len, counters, static_cast<int>(blocks * 16)) != 1)
      throw std::runtime_error("AES-CTR failed.");
    const size_t n = std::min(size - done, blocks * 16);
    for (size_t k = 0; k < n; ++k)
      out[done + k] = data[done + k] ^ stream[k];
    done += n;
    // The keystream is cleansed after each batch, since XORing it with the ciphertext gives back
    // the plaintext.
    OPENSSL_cleanse(stream, blocks * 16);
  }
}

// Transforms count messages laid end to end in data, in place. Message m uses the counter block at
// ivs + 16 * m and has length sizes[m]. Blocks from different messages share batches, and lengths
// records the bytes each staged block covers, so a short last block does not shift the next
// message. For sizes {20, 5} the blocks cover 16, 4 and 5 bytes.
void Aes256CtrKey::applyEach(const unsigned char *ivs, const size_t *sizes, size_t count,
                             unsigned char *data) {
  constexpr size_t kBatch = 64; // blocks enciphered per call
  unsigned char counters[kBatch * 16], stream[kBatch * 16];
  uint8_t lengths[kBatch]; // the bytes each staged block covers
  size_t staged = 0;
  auto *ctx = static_cast<EVP_CIPHER_CTX *>(ctx_);
  auto flush = [&] {
    int len = 0;
    if (EVP_EncryptUpdate(ctx, stream, &len, counters, static_cast<int>(staged * 16)) != 1)
      throw std::runtime_error("AES-CTR failed.");
    for (size_t b = 0; b < staged; ++b) {
      for (size_t k = 0; k < lengths[b]; ++k)
        data[k] ^= stream[16 * b + k];
      data += lengths[b];
    }
    staged = 0;
  };
  for (size_t m = 0; m < count; ++m) {
    unsigned char ctr[16];
    std::memcpy(ctr, ivs + 16 * m, 16);
    for (size_t left = sizes[m]; left > 0;) {
      // A full batch is flushed only when another block is about to be staged, and once more after
      // the last message.
      if (staged == kBatch)
        flush();
      std::memcpy(counters + 16 * staged, ctr, 16);
      for (int k = 15; k >= 0 && ++ctr[k] == 0; --k) // the whole block, big-endian
        ;
      const size_t n = std::min<size_t>(16, left);
      lengths[staged++] = static_cast<uint8_t>(n);
      left -= n;
    }
  }
  if (staged > 0)
    flush();
  OPENSSL_cleanse(stream, sizeof stream);
}

// EVP's own CTR mode keeps the counter and the position within a block between update calls, so a
// message can arrive in chunks of any size: 10 bytes then 6 give the same output as 16 at once.
Aes256CtrStream::Aes256CtrStream(const Bytes &key, const Bytes &iv) : ctx_(nullptr) {
  if (key.size() != 32)
    throw std::invalid_argument("AES-256 needs a 32-byte key.");
  if (iv.size() != 16)
    throw std::invalid_argument("AES-CTR needs a 16-byte counter block.");
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  if (!ctx || EVP_EncryptInit_ex(ctx, EVP_aes_256_ctr(), nullptr, key.data(), iv.data()) != 1) {
    EVP_CIPHER_CTX_free(ctx);
    throw std::runtime_error("AES-CTR could not be set up.");
  }
  ctx_ = ctx;
}

Aes256CtrStream::~Aes256CtrStream() {
  EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX *>(ctx_));
}

void Aes256CtrStream::update(const unsigned char *data, size_t size, unsigned char *out) {
  auto *ctx = static_cast<EVP_CIPHER_CTX *>(ctx_);
  constexpr size_t kMax = size_t{1} << 30; // EVP takes an int length
  for (size_t done = 0; done < size;) {
    const size_t n = std::min(kMax, size - done);
    int len = 0;
    if (EVP_EncryptUpdate(ctx, out + done, &len, data + done, static_cast<int>(n)) != 1 ||
        static_cast<size_t>(len) != n)
      throw std::runtime_error("AES-CTR failed.");
    done += n;
  }
}

// Always adds between 1 and block bytes, each holding the count: 13 bytes with block 16 get three
// 0x03 bytes, and 16 bytes get a whole block of 0x10.
Bytes pkcs7Pad(const Bytes &data, size_t block) {
  size_t n = block - data.size() % block;
  Bytes out = data;
  out.insert(out.end(), n, static_cast<unsigned char>(n));
  return out;
}

// Rejects empty or unaligned input, a last byte of 0 or above block, and any padding byte that
// differs; otherwise drops the last n bytes.
std::optional<Bytes> pkcs7Unpad(const Bytes &data, size_t block) {
  if (data.empty() || data.size() % block != 0)
    return std::nullopt;
  size_t n = data.back();
  if (n == 0 || n > block || n > data.size())
    return std::nullopt;
  for (size_t i = data.size() - n; i < data.size(); ++i)
    if (data[i] != n)
      return std::nullopt;
  return Bytes(data.begin(), data.end() - static_cast<long>(n));
}

// Differing lengths return false at once. Equal lengths compare every byte through CRYPTO_memcmp,
// and two empty views are equal without the call.
bool constantTimeEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

namespace {

// The length of the well-formed UTF-8 sequence that starts at `i` (no overlong
// forms, surrogates or code points above U+10FFFF); 0 where none does.
size_t utf8SequenceLength(std::string_view s, size_t i) {
  const size_t n = s.size();
  auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  auto cont = [&](size_t k) { return k < n && (at(k) & 0xC0) == 0x80; };
  const unsigned char c = at(i);
  if (c < 0x80)
    return 1;
  // c1 reads as 0 past the end; each lead-byte case then fails on cont anyway.
  const unsigned char c1 = i + 1 < n ? at(i + 1) : 0;
  // C0 and C1 never start a sequence, and neither do F5 to FF; a lone continuation byte from 80 to
  // BF also ends at 0.
  if (c >= 0xC2 && c <= 0xDF && cont(i + 1))
    return 2;
  // E0 80 80 is rejected as overlong, and ED A0 80 as a UTF-16 surrogate.
  if (c >= 0xE0 && c <= 0xEF && cont(i + 1) && cont(i + 2) && !(c == 0xE0 && c1 < 0xA0) &&
      !(c == 0xED && c1 > 0x9F))
    return 3;
  // F0 followed by 80 to 8F is overlong, and F4 followed by 90 or above would pass U+10FFFF.
  if (c >= 0xF0 && c <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3) && !(c == 0xF0 && c1 < 0x90) &&
      !(c == 0xF4 && c1 > 0x8F))
    return 4;
  return 0;
}

} // namespace

// Empty text counts as valid.
bool isValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const size_t len = utf8SequenceLength(s, i);
    if (len == 0)
      return false;
    i += len;
  }
  return true;
}

// Copies valid sequences and replaces each invalid stretch, as grouped below, with one U+FFFD.
std::string sanitizeUtf8(std::string_view s) {
  static const char kReplacement[] = "\xEF\xBF\xBD";
  if (std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return std::string(s); // plain ASCII, the common case
  std::string out;
  // Until a replacement the output is never longer than the input, so this reserve holds it
  // without reallocating.
  out.reserve(s.size());
  size_t i = 0;
  const size_t n = s.size();
  auto cont = [&](size_t k) { return k < n && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80; };
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    const unsigned char c1 = i + 1 < n ? static_cast<unsigned char>(s[i + 1]) : 0;
    const size_t len = utf8SequenceLength(s, i);
    if (len == 0) {
      // Only a replacement makes the text longer than the input: room for
      // it and the rest, moved by hand so that no copy is freed unwiped.
      makeRoomWiped(out, 3 + (n - i));
      // Skip the longest prefix of a valid sequence, as one replacement.
      out += kReplacement;
      size_t skip = 1;
      // When the second byte is allowed after this lead, lead and second byte share one
      // replacement, and a four-byte lead with a continuation third byte takes that too. E2 82 41
      // gives U+FFFD then "A"; ED A0 80 gives three replacements.
      if (c >= 0xC2 && c <= 0xF4) {
        bool okSecond = cont(i + 1) && !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 > 0x9F) &&
                        !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 > 0x8F);
        if (okSecond) {
          skip = 2;
          if (c >= 0xF0 && cont(i + 2))
            skip = 3;
        }
      }
      i += skip;
      continue;
    }
    // Valid sequences are copied unchanged, within the room already reserved.
    out.append(s.substr(i, len));
    i += len;
  }
  return out;
}

// Cleanses the whole capacity and not just the size, so bytes left over from earlier, longer
// content are cleared too; the buffer is kept and only emptied.
void wipe(std::string &text) {
  OPENSSL_cleanse(text.data(), text.capacity());
  text.clear();
}

void wipe(Bytes &bytes) {
  OPENSSL_cleanse(bytes.data(), bytes.capacity());
  bytes.clear();
}

// Makes sure there are more spare bytes. When growth is needed, the new buffer gets at least twice
// the old capacity, and the old buffer is wiped before the swap, so the buffer freed with bigger
// holds no text.
void makeRoomWiped(std::string &text, size_t more) {
  if (text.capacity() - text.size() >= more)
    return;
  std::string bigger;
  bigger.reserve(std::max(2 * text.capacity(), text.size() + more));
  bigger.append(text);
  wipe(text);
  text.swap(bigger);
}

// Works like makeRoomWiped, but size is the total capacity wanted and no doubling applies.
void reserveWiped(Bytes &bytes, size_t size) {
  if (size <= bytes.capacity())
    return;
  Bytes bigger;
  bigger.reserve(size);
  bigger.assign(bytes.begin(), bytes.end());
  wipe(bytes);
  bytes.swap(bigger);
}

} // namespace crypto
