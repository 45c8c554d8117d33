/*
 * Checks that the reusable AES-256-CTR key object, the buffer-filling base64 decoder and the field
 * decryptor each give the same results as the one-shot functions beside them, over edge inputs.
 * The decryptor test also counts secure-store reads, showing that the key is loaded once per
 * decryptor and is read before any text is looked at.
 */
#include "platform/secure_store.h"
#include "utils/crypto.h"
#include "utils/encryption_helper.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

TEST(FieldCipher, ReusedKeyScheduleMatchesOneShotCtrAcrossCounterCarries) {
  const crypto::Bytes key = crypto::randomBytes(32);
  crypto::Aes256CtrKey aes(key);
  const crypto::Bytes ivs[] = {crypto::Bytes(16, 0xFF), // wraps through every byte
                               [] {
                                 crypto::Bytes iv(16, 0);
                                 iv[15] = 0xFE; // carries into the next byte
                                 return iv;
                               }(),
                               crypto::randomBytes(16)};
  // Sizes straddle the 16-byte block (15, 16, 17) and run to many blocks. With the IV ending in
  // FE, the first block uses FE, the second FF and the third carries into byte 14, so 48 bytes
  // already crosses the carry.
  for (const auto &iv : ivs)
    for (size_t size : {0, 1, 15, 16, 17, 48, 1023, 1024, 1040, 3000}) {
      const crypto::Bytes data = crypto::randomBytes(size);
      crypto::Bytes out(size);
      aes.apply(iv.data(), data.data(), size, out.data());
      EXPECT_EQ(out, crypto::aes256Ctr(key, iv, data.data(), size)) << size;
    }
  // A 16-byte key is rejected, because the type takes only a 32-byte key.
  EXPECT_THROW(crypto::Aes256CtrKey(crypto::Bytes(16)), std::invalid_argument);
}

TEST(FieldCipher, Base64IntoABufferAgreesWithTheStrictDecoder) {
  // The buffer starts non-empty, which shows whether a successful decode replaces earlier contents
  // rather than appending to them.
  crypto::Bytes buf = {1, 2, 3};
  // The inputs cover empty text, one or two padding characters, padding in the middle, too much
  // padding, a length that is not a multiple of four, a character outside the alphabet, text of
  // padding alone and padding followed by more data.
  for (const char *text :
       {"", "QQ==", "QUI=", "QUJD", "QUJDRA==", "QQ=A", "Q===", "QUJ", "QU!D", "====", "QUJDQQ==QUJD"}) {
    const bool ok = crypto::base64DecodeTo(text, buf);
    auto expected = crypto::base64Decode(text);
    EXPECT_EQ(ok, expected.has_value()) << text;
    // The buffer is compared only after a successful decode; after a failure its contents are not
    // checked.
    if (ok) {
      EXPECT_EQ(buf, *expected) << text;
    }
  }
}

TEST(FieldCipher, DecryptorGivesWhatDecryptTextGives) {
  MemorySecureStore store;
  EncryptionHelper helper(store);
  helper.storeMasterPassword("pw");
  // The stored master password is base64 text of the raw key. It is decoded here so that
  // encryptWithKey can build a ciphertext whose plaintext is not valid UTF-8.
  const crypto::Bytes key = *crypto::base64Decode(helper.getMasterPassword());
  std::string badPadding = helper.encryptText("x");
  // Swapping one base64 character keeps the text decodable but alters the ciphertext; the ternary
  // always yields a different character.
  badPadding[30] = badPadding[30] == 'A' ? 'B' : 'A';
  const std::string invalidUtf8 = EncryptionHelper::encryptWithKey(key, "a\xC3(b\xF0\x9F");
  const std::string texts[] = {helper.encryptText("plain"),
                               helper.encryptText(std::string(40, 'z')),
                               helper.encryptText("contraseña €"),
                               invalidUtf8,
                               badPadding,
                               "",
                               "short",
                               "AAAAAAAAAAAAAAAAAAAAAA==",
                               "2024-03-01T10:15:30.123456",
                               "AAAAAAAAAAAAAAAAAAAAAA==AAA",
                               "AAAAAAAAAAAAAAAAAAAAAA==AAAAAAAAAAAAAAAAAAAAAA=="};
  FieldDecryptor decryptor(store);
  for (const std::string &t : texts)
    EXPECT_EQ(decryptor.decrypt(t), helper.decryptText(t)) << t;
  EXPECT_EQ(decryptor.decrypt(texts[2]), "contraseña €");
  // Each invalid sequence becomes one U+FFFD (EF BF BD): the lone C3 before '(' and the cut-off F0
  // 9F at the end.
  EXPECT_EQ(decryptor.decrypt(invalidUtf8), "a\xEF\xBF\xBD(b\xEF\xBF\xBD");

  // Reads are counted from here, so the first decryptor's reads are excluded; the second decryptor
  // must read the store once for all eleven texts.
  const int reads = store.reads;
  FieldDecryptor once(store);
  for (const std::string &t : texts)
    once.decrypt(t);
  EXPECT_EQ(store.reads - reads, 1) << "one key read for all fields";

  // A key that is not base64, or that decodes to 16 bytes instead of 32, makes decrypt return an
  // empty string rather than throw.
  store.entries[kDerivedKey] = "not base64!";
  EXPECT_EQ(FieldDecryptor(store).decrypt(texts[0]), "");
  store.entries[kDerivedKey] = crypto::base64Encode(crypto::randomBytes(16));
  EXPECT_EQ(FieldDecryptor(store).decrypt(texts[0]), "");
  store.entries.erase(kDerivedKey);
  FieldDecryptor none(store);
  // With no key entry at all, decrypt throws VaultError, even for "" which would need no key.
  EXPECT_THROW(none.decrypt(""), VaultError) << "the key is read first, also for an empty text";
}
