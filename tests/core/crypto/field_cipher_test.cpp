/*
 * Tests the reusable parts that field decryption is built from, each against the one-shot function
 * it must agree with. Aes256CtrKey, built once from a key, enciphers one message or many and is
 * compared with aes256Ctr. base64DecodeTo refills a reused buffer and is compared with
 * base64Decode. FieldDecryptor reads the key from a secure store once and decrypts one field or a
 * span of fields, compared with EncryptionHelper::decryptText and its own decryptInto. Inputs
 * cover counter carries, lengths around 1024 bytes, bad padding, invalid UTF-8 and malformed text,
 * and a MemorySecureStore counts key reads.
 */
#include "core/crypto/crypto.h"
#include "core/crypto/encryption_helper.h"
#include "core/crypto/errors.h"
#include "core/platform/secure_store.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <span>
#include <vector>

// A 16-byte IV here is a big-endian-style counter block, and these IVs make its increments carry.
// Sizes run from empty through partial and exact blocks to several kilobytes.
TEST(FieldCipher, ReusedKeyScheduleMatchesOneShotCtrAcrossCounterCarries) {
  const crypto::Bytes key = crypto::randomBytes(32);
  crypto::Aes256CtrKey aes(key);
  const crypto::Bytes ivs[] = {crypto::Bytes(16, 0xFF), // wraps through every byte
                               [] {
                                 crypto::Bytes iv(16, 0);
                                 // With 0xFE last, the third block's counter byte goes FE, FF,
                                 // then 00 with a carry into byte 14.
                                 iv[15] = 0xFE; // carries into the next byte
                                 return iv;
                               }(),
                               crypto::randomBytes(16)};
  for (const auto &iv : ivs)
    for (size_t size : {0, 1, 15, 16, 17, 48, 1023, 1024, 1040, 3000}) {
      const crypto::Bytes data = crypto::randomBytes(size);
      crypto::Bytes out(size);
      aes.apply(iv.data(), data.data(), size, out.data());
      EXPECT_EQ(out, crypto::aes256Ctr(key, iv, data.data(), size)) << size;
    }
  // Like aes256Ctr, the key object refuses a 16-byte key.
  EXPECT_THROW(crypto::Aes256CtrKey(crypto::Bytes(16)), std::invalid_argument);
}

// One buffer serves every text, so each successful decode must replace all the previous one left.
// What a failed decode leaves in it is not checked here.
TEST(FieldCipher, Base64IntoABufferAgreesWithTheStrictDecoder) {
  crypto::Bytes buf = {1, 2, 3};
  for (const char *text :
       {"", "QQ==", "QUI=", "QUJD", "QUJDRA==", "QQ=A", "Q===", "QUJ", "QU!D", "====", "QUJDQQ==QUJD"}) {
    const bool ok = crypto::base64DecodeTo(text, buf);
    auto expected = crypto::base64Decode(text);
    EXPECT_EQ(ok, expected.has_value()) << text;
    if (ok) {
      EXPECT_EQ(buf, *expected) << text;
    }
  }
}

// Every text, good or bad, must decrypt through FieldDecryptor exactly as decryptText gives it.
TEST(FieldCipher, DecryptorGivesWhatDecryptTextGives) {
  MemorySecureStore store;
  EncryptionHelper helper(store);
  helper.storeMasterPassword("pw");
  const crypto::Bytes key = *crypto::base64Decode(helper.getMasterPassword());
  std::string badPadding = helper.encryptText("x");
  // "x" pads to one block: x, then fifteen bytes of 0x0F. Character 30 is the seventh of its 24
  // cipher characters and covers bits 36 to 41, bytes 4 and 5, both padding. CTR flips plaintext
  // bits where cipher bits change, so the unpad check fails.
  badPadding[30] = badPadding[30] == 'A' ? 'B' : 'A';
  // The text is encrypted correctly, but the plaintext bytes are not valid UTF-8.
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
  // The decryptor reads its key from the same store the helper wrote to.
  FieldDecryptor decryptor(store);
  for (const std::string &t : texts)
    EXPECT_EQ(decryptor.decrypt(t), helper.decryptText(t)) << t;
  EXPECT_EQ(decryptor.decrypt(texts[2]), "contraseña €");
  // Every field text was written as UTF-8: bytes that are not do not decrypt.
  EXPECT_EQ(decryptor.decrypt(invalidUtf8), "");
  // Where decrypt gives "", tryDecrypt gives std::nullopt, so a failure can be told apart from an
  // empty field.
  EXPECT_EQ(decryptor.tryDecrypt(invalidUtf8), std::nullopt);

  // A fresh decryptor must read the store exactly once for all eleven texts.
  const int reads = store.reads;
  FieldDecryptor once(store);
  for (const std::string &t : texts)
    once.decrypt(t);
  EXPECT_EQ(store.reads - reads, 1) << "one key read for all fields";

  store.entries[kDerivedKey] = "not base64!";
  EXPECT_EQ(FieldDecryptor(store).decrypt(texts[0]), "");
  // A stored key that is not Base64, or Base64 of only 16 bytes, makes decryption give "" instead
  // of throwing.
  store.entries[kDerivedKey] = crypto::base64Encode(crypto::randomBytes(16));
  EXPECT_EQ(FieldDecryptor(store).decrypt(texts[0]), "");
  store.entries.erase(kDerivedKey);
  FieldDecryptor none(store);
  // A missing key throws VaultError even for "", since the key is read before the text is looked
  // at.
  EXPECT_THROW(none.decrypt(""), VaultError) << "the key is read first, also for an empty text";
}

// applyEach enciphers in place a buffer of messages laid end to end, each with its own 16-byte IV
// taken in order from ivs. Every message must match its own one-shot result.
TEST(FieldCipher, MessagesEncipheredTogetherMatchEachOnItsOwn) {
  const crypto::Bytes key = crypto::randomBytes(32);
  crypto::Aes256CtrKey aes(key);
  // Sizes that end inside a block, and runs longer than one batch of blocks.
  const size_t sizes[] = {0, 1, 15, 16, 17, 1023, 1024, 1040, 3000, 32};
  const size_t count = std::size(sizes);
  crypto::Bytes ivs = crypto::randomBytes(16 * count);
  // The second message's IV, a single byte long, is all 0xFF, so its counter wraps through every
  // byte.
  std::fill(ivs.begin() + 16, ivs.begin() + 32, 0xFF); // the counter wraps through every byte
  crypto::Bytes data, expected;
  for (size_t m = 0; m < count; ++m) {
    const crypto::Bytes message = crypto::randomBytes(sizes[m]);
    const crypto::Bytes iv(ivs.begin() + 16 * m, ivs.begin() + 16 * (m + 1));
    const crypto::Bytes alone = crypto::aes256Ctr(key, iv, message.data(), message.size());
    data.insert(data.end(), message.begin(), message.end());
    expected.insert(expected.end(), alone.begin(), alone.end());
  }
  // sizes gives each message's length, so the offsets are the running sums: 0, 0, 1, 16, 32 and so
  // on.
  aes.applyEach(ivs.data(), sizes, count, data.data());
  EXPECT_EQ(data, expected);

  // The copy is built from aes and must encipher the same 40 bytes to the same output.
  crypto::Aes256CtrKey copy(aes);
  crypto::Bytes out(40), again(40);
  aes.apply(ivs.data(), expected.data(), 40, out.data());
  copy.apply(ivs.data(), expected.data(), 40, again.data());
  EXPECT_EQ(out, again) << "a copy enciphers under the same key";
}

// The fields of a row are decrypted together: each must come out exactly as
// its own decryption gives it, and only the ones that fail are marked.
TEST(FieldCipher, FieldsDecryptedTogetherGiveWhatEachGivesAlone) {
  MemorySecureStore store;
  EncryptionHelper helper(store);
  helper.storeMasterPassword("pw");
  const crypto::Bytes key = *crypto::base64Decode(helper.getMasterPassword());
  std::string badPadding = helper.encryptText("x");
  badPadding[30] = badPadding[30] == 'A' ? 'B' : 'A';
  std::string unpaddedIv = helper.encryptText("y");
  // Replacing the IV's "==" with "AA" leaves the first 24 characters decoding to more than 16
  // bytes.
  unpaddedIv.replace(22, 2, "AA"); // 18 bytes of counter block
  const std::vector<std::string> texts = {helper.encryptText("plain"),
                                          badPadding,
                                          helper.encryptText(std::string(3000, 'k')), // beyond one batch
                                          "",
                                          EncryptionHelper::encryptWithKey(key, "a\xC3(b"),
                                          "short",
                                          unpaddedIv,
                                          helper.encryptText("contraseña €"),
                                          "AAAAAAAAAAAAAAAAAAAAAA==",
                                          "AAAAAAAAAAAAAAAAAAAAAA==AAA",
                                          helper.encryptText(std::string(16, 'b')),
                                          "AAAAAAAAAAAAAAAAAAAAAA==AAAAAAAAAAAAAAAAAAAAAA=="};
  // out starts as "stale" so the reference records exactly what a failing decryptInto leaves in
  // it.
  FieldDecryptor alone(store);
  std::vector<std::string> expected;
  std::vector<bool> expectedOk;
  for (const std::string &t : texts) {
    std::string out = "stale";
    expectedOk.push_back(alone.decryptInto(t, out));
    expected.push_back(out);
  }

  FieldDecryptor together(store);
  FieldDecryptor other = together.twin();
  // All at once, in pieces, and one by one; the same decryptor again and again.
  for (size_t piece : {texts.size(), size_t{5}, size_t{2}, size_t{1}})
    for (FieldDecryptor *d : {&together, &other}) {
      std::vector<std::string> outs(texts.size(), "stale");
      std::vector<FieldDecryptor::Field> fields;
      for (size_t i = 0; i < texts.size(); ++i)
        fields.push_back({texts[i], &outs[i]});
      // With 12 fields, pieces of 5 run 5, 5, then 2. std::min trims the last piece so the subspan
      // stays inside the fields.
      for (size_t from = 0; from < fields.size(); from += piece)
        d->decryptEach(std::span(fields).subspan(from, std::min(piece, fields.size() - from)));
      for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(fields[i].ok, expectedOk[i]) << "field " << i << " in pieces of " << piece;
        EXPECT_EQ(outs[i], expected[i]) << "field " << i << " in pieces of " << piece;
      }
    }

  store.entries.erase(kDerivedKey);
  FieldDecryptor none(store);
  // An empty span reads no key, so a missing key is no error there.
  EXPECT_NO_THROW(none.decryptEach({})) << "no field, no key read";
  std::string out;
  FieldDecryptor::Field empty{"", &out};
  EXPECT_THROW(none.decryptEach(std::span(&empty, 1)), VaultError) << "the key is read first";
  EXPECT_THROW(FieldDecryptor(store).twin(), VaultError);
}
