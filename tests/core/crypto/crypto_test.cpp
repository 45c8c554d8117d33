/*
 * Checks the byte-level helpers in core/crypto/crypto.h against known answers and edge cases.
 * These are AES-256 in CTR mode, strict standard Base64 (encoding, appending and three decoding
 * forms), PKCS#7 padding, UTF-8 validation and repair, and whole-text comparison. Each test stands
 * alone. The file-local hex helper turns hex literals into Bytes for the vector test.
 */
#include "core/crypto/crypto.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>

using crypto::Bytes;

namespace {
// Reads two characters at a time as one hex byte. With an odd length, the last single character is
// parsed as a byte of its own, and a non-hex pair makes std::stoi throw.
Bytes hex(const std::string &h) {
  Bytes b;
  for (size_t i = 0; i < h.size(); i += 2)
    b.push_back(static_cast<unsigned char>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return b;
}
} // namespace

// NIST SP 800-38A, F.5.5 and F.5.6 (CTR-AES256): encryption and decryption
// are the same operation.
TEST(Aes256Ctr, MatchesNistVectors) {
  Bytes key = hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
  Bytes iv = hex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
  Bytes plain = hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
  Bytes cipher = hex("601ec313775789a5b7a7f504bbf3d228f443e3ca4d62b59aca84e990cacaf5c5"
                     "2b0930daa23de94ce87017ba2d84988ddfc9c58db67aada613c2dd08457941a6");
  // CTR XORs a keystream that depends only on key and IV. So the same call maps plaintext to
  // ciphertext and, on the next line, ciphertext back to plaintext.
  EXPECT_EQ(crypto::aes256Ctr(key, iv, plain.data(), plain.size()), cipher);
  EXPECT_EQ(crypto::aes256Ctr(key, iv, cipher.data(), cipher.size()), plain);
  // A 16-byte key is refused with std::invalid_argument instead of being used.
  EXPECT_THROW(crypto::aes256Ctr(Bytes(16), iv, plain.data(), plain.size()), std::invalid_argument);
}

TEST(Base64, StrictDecodeRejectsWhatIsNotStandardBase64) {
  struct Case {
    const char *text;
    std::optional<std::string> bytes;
  } cases[] = {
      {"", std::string()},          {"YQ==", std::string("a")}, {"YWI=", std::string("ab")},
      {"YWJj", std::string("abc")}, {"YQ", std::nullopt},   // padding is required
      {"Y===", std::nullopt},                               // too much padding
      {"YQ==YWJj", std::nullopt},                           // padding only at the end
      {"YW=j", std::nullopt},       {"YWJ-", std::nullopt}, // url-safe alphabet is not ours
      {"YW Jj", std::nullopt},
  };
  // An accepted text must also encode back to exactly itself, so only canonical padding passes. A
  // refused one only needs an empty optional.
  for (const auto &c : cases) {
    auto got = crypto::base64Decode(c.text);
    if (!c.bytes)
      EXPECT_FALSE(got) << c.text;
    else {
      // ASSERT stops this case before *got is dereferenced on a failed decode.
      ASSERT_TRUE(got) << c.text;
      EXPECT_EQ(crypto::toString(*got), *c.bytes) << c.text;
      EXPECT_EQ(crypto::base64Encode(*got), c.text);
    }
  }
}

TEST(Base64, EncodesTheStandardVectorsAndAppendsToWhatIsThere) {
  const std::pair<const char *, const char *> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xff\xfe\xfd", "//79"},
  };
  // Each vector is checked twice: encoded fresh, and appended after "head:". The second check
  // proves base64Append keeps what the output string already held.
  for (const auto &[plain, text] : vectors) {
    const Bytes bytes = crypto::toBytes(plain);
    EXPECT_EQ(crypto::base64Encode(bytes), text) << text;
    std::string out = "head:";
    crypto::base64Append(out, bytes.data(), bytes.size());
    EXPECT_EQ(out, std::string("head:") + text);
  }
  // Every length of every byte value comes back as it went in.
  Bytes all(256);
  for (size_t i = 0; i < all.size(); ++i)
    all[i] = static_cast<unsigned char>(i);
  // n runs from 0 to 256 inclusive, so every length remainder mod 3 (no padding, "==", "=") is met
  // with many byte values.
  for (size_t n = 0; n <= all.size(); ++n) {
    // The cast gives the iterator offset its signed difference type.
    const Bytes part(all.begin(), all.begin() + static_cast<long>(n));
    EXPECT_EQ(crypto::base64Decode(crypto::base64Encode(part)), part) << n;
  }
}

// What decoding takes and refuses at the edges, through all three forms.
TEST(Base64, DecodeTakesExactlyStrictBase64AtTheEdges) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    std::optional<std::string> bytes;
  } cases[] = {
      {"YR==", "a"}, // unused low bits are not checked
      {"YWJjYQ==", "abca"},
      {"////", "\xff\xff\xff"},
      {"+/+/", "\xfb\xff\xbf"},
      {"YWJjYWJjYWJj", "abcabcabc"},
      {"====", std::nullopt},
      {"YQ=", std::nullopt}, // length
      {"YWJjY", std::nullopt},
      {"=YWJ", std::nullopt}, // padding in front
      {"Y=Jj", std::nullopt},
      {"YQ=j", std::nullopt},
      {"Y=J=", std::nullopt},
      {"YWJj====", std::nullopt},
      {"    YWJj", std::nullopt},
      {"YWJj    ", std::nullopt}, // whitespace at either end
      {"YWJj\n\n\n\n", std::nullopt},
      {"YWJj\r\n\r\n", std::nullopt},
      {"\tYWJjYWJ", std::nullopt},
      {"YWJ\nYWJj", std::nullopt},
      {"YWJj----", std::nullopt},
      {"YW_j", std::nullopt}, // url-safe alphabet
      {"YW\0j"s, std::nullopt},
      {"YW\xc3\xa9", std::nullopt}, // NUL and bytes past ASCII
      {"YWJj\0\0\0\0"s, std::nullopt},
  };
  // Every text goes through all three forms: an optional result, a vector refilled in place, and a
  // raw buffer. The vector starts as "left over" to show it is replaced, not appended to.
  for (const auto &c : cases) {
    const auto got = crypto::base64Decode(c.text);
    Bytes reused = crypto::toBytes("left over");
    const bool to = crypto::base64DecodeTo(c.text, reused);
    // The buffer has text.size()/4*3 bytes plus one sentinel byte of 0xAA. For example, "YWJjYQ=="
    // (8 characters) gets 6 + 1 = 7 bytes but decodes to 4, and the last byte must still read 0xAA
    // afterwards.
    Bytes room(c.text.size() / 4 * 3 + 1, 0xAA);
    const auto into = crypto::base64DecodeInto(c.text, room.data());
    if (!c.bytes) {
      EXPECT_FALSE(got) << c.text;
      EXPECT_FALSE(to) << c.text;
      // A failed base64DecodeTo leaves the vector empty, neither the old content nor a partial
      // decode.
      EXPECT_TRUE(reused.empty()) << c.text;
      EXPECT_FALSE(into) << c.text;
      continue;
    }
    ASSERT_TRUE(got) << c.text;
    EXPECT_EQ(crypto::toString(*got), *c.bytes) << c.text;
    EXPECT_TRUE(to) << c.text;
    EXPECT_EQ(reused, *got) << c.text;
    ASSERT_TRUE(into) << c.text;
    // into holds the count of bytes written, so only that prefix of the buffer is compared.
    EXPECT_EQ(Bytes(room.begin(), room.begin() + static_cast<long>(*into)), *got) << c.text;
    EXPECT_EQ(room.back(), 0xAA) << c.text; // nothing past the room promised
  }
}

// Padding always adds 1 to 16 bytes. 15 bytes gain 1, 16 gain a whole block, and empty input
// becomes one full block of padding.
TEST(Pkcs7, PadsOneToSixteenBytesAndChecksOnUnpad) {
  EXPECT_EQ(crypto::pkcs7Pad(Bytes(15)).size(), 16u);
  EXPECT_EQ(crypto::pkcs7Pad(Bytes(16)).size(), 32u);
  EXPECT_EQ(crypto::pkcs7Pad(Bytes()).size(), 16u);
  for (size_t n : {0u, 1u, 15u, 16u, 17u}) {
    Bytes data(n, 'x');
    EXPECT_EQ(crypto::pkcs7Unpad(crypto::pkcs7Pad(data)), data);
  }
  Bytes bad = crypto::pkcs7Pad(Bytes(3, 'x'));
  // Padding 3 bytes gives 3 data bytes followed by thirteen bytes of 13. Index 5 is one of those
  // padding bytes, so flipping its low bit makes it disagree with the final byte.
  bad[5] ^= 1; // a padding byte that disagrees
  EXPECT_FALSE(crypto::pkcs7Unpad(bad));
  // A final byte of 0 lies below the allowed 1 to 16.
  EXPECT_FALSE(crypto::pkcs7Unpad(Bytes(16, 0)));
  // A final byte of 17 is above one block's worth of padding.
  EXPECT_FALSE(crypto::pkcs7Unpad(Bytes(16, 17)));
  // The final byte 1 looks valid, yet a 15-byte input is refused, as it is no whole block.
  EXPECT_FALSE(crypto::pkcs7Unpad(Bytes(15, 1)));
}

// Each malformed part becomes U+FFFD. A lone bad byte gives one, the three bytes of an encoded
// surrogate give three, and a four-byte sequence cut short before "x" gives one for its whole
// three-byte prefix.
TEST(Utf8, MalformedSequencesBecomeReplacementCharacters) {
  EXPECT_EQ(crypto::sanitizeUtf8("ñandú 🦀"), "ñandú 🦀");
  EXPECT_EQ(crypto::sanitizeUtf8("a\xFF"
                                 "b"),
            "a\uFFFDb");
  EXPECT_EQ(crypto::sanitizeUtf8("\xC3"), "\uFFFD");                     // cut short
  EXPECT_EQ(crypto::sanitizeUtf8("\xED\xA0\x80"), "\uFFFD\uFFFD\uFFFD"); // a surrogate
  EXPECT_EQ(crypto::sanitizeUtf8("\xF0\x9F\xA6"
                                 "x"),
            "\uFFFDx");
}

// Validity refuses the same malformed forms as repair, and also overlong encodings and code points
// past U+10FFFF.
TEST(Utf8, OnlyWellFormedTextIsValid) {
  const struct {
    const char *bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain ascii", true},
      {"ñandú 🦀 €", true},
      {"a\xFF"
       "b",
       false},
      {"\xC3", false},             // cut short
      {"\xC0\xAF", false},         // overlong
      {"\xED\xA0\x80", false},     // a surrogate
      {"\xF4\x90\x80\x80", false}, // beyond U+10FFFF
      {"\xF0\x9F\xA6"
       "x",
       false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(crypto::isValidUtf8(c.bytes), c.valid) << c.bytes;
}

// Texts that differ only in length, including a proper prefix, compare unequal.
TEST(ConstantTimeEquals, ComparesWholeTexts) {
  EXPECT_TRUE(crypto::constantTimeEquals("abc", "abc"));
  EXPECT_TRUE(crypto::constantTimeEquals("", ""));
  EXPECT_FALSE(crypto::constantTimeEquals("abc", "abd"));
  EXPECT_FALSE(crypto::constantTimeEquals("abc", "abcd"));
}
