/*
 * Tests EncryptionHelper, which derives a 32-byte key from a password and salt, checks passwords
 * against a stored key, and encrypts and decrypts text fields under the key held in a secure
 * store. Known answers come from a JSON file of vectors made outside this code. The VaultFixture
 * tests use the fixture's keys() store, whose read counter shows when the key is looked up. They
 * also show what happens when no key, or a key that is not Base64, is stored.
 */
#include "core/crypto/encryption_helper.h"
#include "support/test_env.h"

#include <QFile>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {
// A failed open is recorded as a test failure. Parsing the empty content that follows then throws
// from nlohmann::json::parse.
nlohmann::json vectors() {
  QFile f(QUORV_TEST_DATA "/cipher_vectors.json");
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return nlohmann::json::parse(f.readAll().toStdString());
}
} // namespace

// Known answers from tests/data/make_cipher_vectors.py (Python's hmac module
// and the openssl command line).
TEST(DeriveKey, MatchesTheIndependentComputation) {
  const auto all = vectors();
  for (const auto &v : all["kdf"]) {
    // The salt is passed as the text it is stored as, and the derived bytes are compared in Base64
    // form.
    auto key = EncryptionHelper::deriveKey(v["password"], v["salt"]);
    EXPECT_EQ(crypto::base64Encode(key), v["key"].get<std::string>()) << v["password"];
  }
}

// The salt's characters are what is hashed, not what they decode to. A Base64 text of 16 zero
// bytes derives a different key from those 16 zero bytes, one changed character changes the key,
// and repeating a call gives the same key.
TEST(DeriveKey, SaltTextIsNotItsDecodedBytes) {
  auto a = EncryptionHelper::deriveKey("pw", "AAAAAAAAAAAAAAAAAAAAAA==");
  auto b = EncryptionHelper::deriveKey("pw", std::string(16, '\0'));
  auto c = EncryptionHelper::deriveKey("pw", "AAAAAAAAAAAAAAAAAAAAAB==");
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
  EXPECT_NE(a, c);
  EXPECT_EQ(a, EncryptionHelper::deriveKey("pw", "AAAAAAAAAAAAAAAAAAAAAA=="));
}

// The one check of a password against the stored key, on the known answers:
// only the password and salt that derive the stored text pass, and nothing
// passes when no key (or an empty one) is stored.
TEST(PasswordCheck, OnlyThePasswordAndSaltOfTheStoredKeyPass) {
  // Only the first kdf vector is used. Its key field is the Base64 text of the derived key, the
  // form a stored key takes.
  const auto v = vectors()["kdf"][0];
  const std::string password = v["password"], salt = v["salt"], stored = v["key"];
  const struct {
    const char *name;
    std::string password, salt;
    std::optional<std::string> stored;
    bool passes;
  } cases[] = {
      {"the stored key's", password, salt, stored, true},
      {"another password", password + "x", salt, stored, false},
      {"another salt", password, salt + "x", stored, false},
      {"no key stored", password, salt, std::nullopt, false},
      {"an empty key stored", password, salt, std::string(), false},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(EncryptionHelper::passwordDerivesKey(c.password, c.salt, c.stored), c.passes) << c.name;
    // isStoredKey takes the raw derived bytes while passwordDerivesKey derives them itself, so
    // every case is checked through both.
    EXPECT_EQ(EncryptionHelper::isStoredKey(EncryptionHelper::deriveKey(c.password, c.salt), c.stored),
              c.passes)
        << c.name;
  }
  // An empty key against an empty stored text must not count as a match.
  EXPECT_FALSE(EncryptionHelper::isStoredKey({}, std::string())) << "no key is no empty text";
}

TEST(FieldCipher, DecryptsTheIndependentCipherTexts) {
  auto v = vectors();
  // cipherKey holds the raw key as Base64. decryptWithKey takes the stored field text as it is.
  auto key = *crypto::base64Decode(v["cipherKey"].get<std::string>());
  for (const auto &c : v["cipher"])
    EXPECT_EQ(EncryptionHelper::decryptWithKey(key, c["stored"]), c["text"].get<std::string>());
}

class FieldCipherTest : public VaultFixture {};

// With nothing stored, encrypting "" returns "" without touching the store (reads stays 0).
// Decrypting, even "", fails with the message below.
TEST_F(FieldCipherTest, WithoutStoredKey) {
  EncryptionHelper helper;
  EXPECT_EQ(helper.encryptText(""), "") << "the empty value needs no key";
  EXPECT_EQ(keys().reads, 0);
  for (const char *text : {"", "abc"}) {
    try {
      helper.decryptText(text);
      FAIL() << "decrypt without a key must fail";
    } catch (const std::exception &e) {
      EXPECT_STREQ(e.what(), "Master password not found.");
    }
  }
  // Encrypting a non-empty text without a key throws std::runtime_error.
  EXPECT_THROW(helper.encryptText("abc"), std::runtime_error);
}

TEST_F(FieldCipherTest, CipherTextShapeAndRoundTrip) {
  createMasterKey();
  EncryptionHelper helper;
  // Every length is 24 Base64 characters of a 16-byte IV plus the PKCS#7-padded cipher text. 1 to
  // 15 bytes pad to 16 (24 characters, 48 in all), 16 bytes pad to 32 (44 characters, 68), and 32
  // pad to 48 (64 characters, 88). "ñandú 🦀" is 12 UTF-8 bytes, so it is 48.
  struct Case {
    std::string text;
    size_t length;
  } cases[] = {{"a", 48},
               {std::string(15, 'x'), 48},
               {std::string(16, 'x'), 68},
               {std::string(32, 'x'), 88},
               {"ñandú 🦀", 48}};
  for (const auto &c : cases) {
    std::string one = helper.encryptText(c.text), two = helper.encryptText(c.text);
    // Two encryptions of the same text differ, which the fresh IV accounts for.
    EXPECT_NE(one, two) << "a fresh IV for every call";
    EXPECT_EQ(one.size(), c.length) << c.text;
    // Characters 22 and 23 are the padding of the 16-byte IV's Base64 text, where the IV ends and
    // the cipher text begins.
    EXPECT_EQ(one.substr(22, 2), "==");
    EXPECT_EQ(helper.decryptText(one), c.text);
    EXPECT_EQ(helper.decryptText(two), c.text);
  }
}

// Decryption gives "" on malformed input: an IV alone, a timestamp, truncations, an extra group at
// the end, and a non-Base64 first character.
TEST_F(FieldCipherTest, WhatIsNoCipherTextDecryptsToEmpty) {
  createMasterKey();
  EncryptionHelper helper;
  std::string good = helper.encryptText("secret");
  for (std::string bad : {std::string(24, 'A'), std::string("2026-12-15T18:19:25.123456"), good.substr(0, 24),
                          good.substr(0, good.size() - 4), good + "AAAA", std::string("!") + good.substr(1)})
    EXPECT_EQ(helper.decryptText(bad), "") << bad;

  // Under another key: the text no longer reads.
  std::string other = EncryptionHelper::encryptWithKey(crypto::randomBytes(32), "secret");
  // Under a random key the text need only not read back as "secret". It may come out as other text
  // or as "".
  EXPECT_NE(helper.decryptText(other), "secret");
}

TEST_F(FieldCipherTest, StoredKeyThatIsNoBase64) {
  // When the stored key is not Base64, encrypting throws while decrypting gives "".
  keys().entries[kDerivedKey] = "not base64!";
  EncryptionHelper helper;
  EXPECT_THROW(helper.encryptText("x"), std::runtime_error);
  EXPECT_EQ(helper.decryptText("AAAAAAAAAAAAAAAAAAAAAA==AAAAAAAAAAAAAAAAAAAAAA=="), "");
}

// Storing a master password writes a 16-byte salt (24 Base64 characters) and the Base64 of the key
// derived from the password exactly as given, spaces included.
TEST_F(FieldCipherTest, StoreMasterPasswordWritesSaltAndKey) {
  EncryptionHelper helper;
  helper.storeMasterPassword(" pass word ");
  std::string salt = helper.getStoredSalt();
  ASSERT_EQ(salt.size(), 24u);
  EXPECT_EQ(crypto::base64Decode(salt)->size(), 16u);
  EXPECT_EQ(helper.getMasterPassword(),
            crypto::base64Encode(EncryptionHelper::deriveKey(" pass word ", salt)));
  EXPECT_TRUE(helper.verifyPassword(" pass word "));
  EXPECT_FALSE(helper.verifyPassword("pass word")) << "taken exactly as typed";
}

// A hundred encrypt and decrypt pairs may read the key store at most once between them. EXPECT_LE
// also allows zero reads if the key was already held.
TEST_F(FieldCipherTest, ManyFieldOperationsReadTheOsStoreOnce) {
  createMasterKey();
  EncryptionHelper helper;
  int before = keys().reads;
  for (int i = 0; i < 100; ++i)
    helper.decryptText(helper.encryptText("x"));
  EXPECT_LE(keys().reads - before, 1);
}
