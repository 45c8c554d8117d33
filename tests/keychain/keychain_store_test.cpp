// Against a real Secret Service (gnome-keyring on a private session bus).
#include "platform/keychain_store.h"
#include "utils/encryption_helper.h"

#include <gtest/gtest.h>

// Removes first so an entry left by an earlier run does not affect the first read; reading an
// absent key gives no value rather than an error.
TEST(KeychainStore, WritesReadsAndDeletesAgainstTheRealService) {
  KeychainSecureStore store("quorv-test");
  store.remove("probe");
  EXPECT_EQ(store.read("probe"), std::nullopt) << "a missing entry is not a failure";

  // Non-ASCII text comes back unchanged, and a second write replaces the value.
  store.write("probe", "ñandú €");
  EXPECT_EQ(store.read("probe"), "ñandú €");
  store.write("probe", "");
  EXPECT_EQ(store.read("probe"), "") << "an empty value is still a value";

  store.remove("probe");
  EXPECT_EQ(store.read("probe"), std::nullopt);
  EXPECT_NO_THROW(store.remove("probe")) << "deleting nothing is no failure";
}

// backend reads the service directly while store writes through the cache, so the reads below see
// what reached the keychain itself.
TEST(KeychainStore, MasterKeyRoundTripThroughTheCipher) {
  KeychainSecureStore backend("quorv-test");
  CachedSecureStore store(std::make_unique<KeychainSecureStore>("quorv-test"));
  EncryptionHelper helper(store);
  helper.storeMasterPassword("s3cret");
  // The salt and the derived key are stored with fixed lengths of 24 and 44 characters.
  EXPECT_EQ(backend.read(kSaltKey)->size(), 24u);
  EXPECT_EQ(backend.read(kDerivedKey)->size(), 44u);
  EXPECT_TRUE(helper.verifyPassword("s3cret"));
  EXPECT_FALSE(helper.verifyPassword("s3cret "));
  std::string cipher = helper.encryptText("root@db");
  EXPECT_EQ(helper.decryptText(cipher), "root@db");
  // Removes both keys so the next run starts without a master password.
  backend.remove(kSaltKey);
  backend.remove(kDerivedKey);
}
