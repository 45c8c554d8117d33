/*
 * Checks the sign-in service: whether a master password exists, the remember-password switch and
 * logout, the full reset, and how password checks and the biometric plain copy behave. The
 * in-memory secure store can be made to fail and counts its reads. This lets the tests show that a
 * failing store raises SecureStoreError instead of reading as no password. It also shows that a
 * PasswordCheck made on one thread is answered on a worker without touching the store.
 */
#include "core/crypto/encryption_helper.h"
#include "core/platform/preferences.h"
#include "core/platform/side_thread.h"
#include "core/session/auth_service.h"
#include "support/test_env.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

class AuthServiceTest : public VaultFixture {};

TEST_F(AuthServiceTest, PasswordCreatedRememberLogoutAndReset) {
  AuthService auth;
  EXPECT_FALSE(auth.isPasswordCreated());
  // Writing the master key is what makes the password count as created.
  createMasterKey("pw");
  EXPECT_TRUE(auth.isPasswordCreated());

  Preferences::setBool("remember_password", true);
  Preferences::setString("theme_mode", "dark");
  EXPECT_TRUE(auth.shouldRememberPassword());
  auth.logout();
  EXPECT_FALSE(auth.shouldRememberPassword());
  EXPECT_EQ(Preferences::getString("theme_mode"), "dark") << "logout removes only remember_password";
  EXPECT_TRUE(EncryptionHelper().verifyPassword("pw")) << "logout keeps the keys";

  keys().entries[kPlainKey] = "pw";
  // Unlike logout, the reset also removes the plain copy put in just before.
  auth.resetAuthPreferences();
  EXPECT_FALSE(auth.isPasswordCreated());
  EXPECT_TRUE(keys().entries.empty());
  EXPECT_EQ(Preferences::getString("theme_mode"), std::nullopt) << "every preference is cleared";
}

TEST_F(AuthServiceTest, EmptyStoredKeyStillCountsAsCreated) {
  // The derived key's presence is enough, even with empty contents.
  keys().entries[kDerivedKey] = "";
  EXPECT_TRUE(AuthService().isPasswordCreated());
}

TEST_F(AuthServiceTest, AFailingStoreIsNotNoPassword) {
  keys().failing = true;
  AuthService auth;
  EXPECT_THROW(auth.isPasswordCreated(), SecureStoreError)
      << "reporting false would send the user to creation, which deletes the vault";
  // The remember switch does not throw with the failing store and reads as off.
  EXPECT_FALSE(auth.shouldRememberPassword());
}

// The sign-in reads the store on the UI thread and derives on a worker: the
// check holds all it needs, so the derivation reads no store, and it takes
// the password exactly as typed.
TEST_F(AuthServiceTest, APasswordCheckReadsTheStoreOnlyWhenMade) {
  MemorySecureStore store;
  AuthService auth(store);
  // Without a salt there is no check at all. With a salt but no derived key, a check exists but
  // never matches.
  EXPECT_FALSE(auth.passwordCheck("master")) << "no salt: nothing to check against";
  store.entries[kSaltKey] = "c2FsdA==";
  ASSERT_TRUE(auth.passwordCheck("master"));
  EXPECT_FALSE(auth.passwordCheck("master")->matches()) << "a salt without a key";

  EncryptionHelper(store).storeMasterPassword("master");
  const struct {
    const char *typed;
    bool right;
  } cases[] = {{"master", true}, {"master ", false}, {" master", false}, {"Master", false}, {"", false}};
  std::vector<PasswordCheck> checks;
  for (const auto &c : cases)
    checks.push_back(*auth.passwordCheck(c.typed));
  // From here any store read would throw and the read count must not change, so matches() can use
  // only what passwordCheck captured.
  store.failing = true;
  const int reads = store.reads;
  std::vector<bool> answers(checks.size());
  SideThread worker([&] {
    for (size_t i = 0; i < checks.size(); ++i)
      answers[i] = checks[i].matches();
  });
  worker.wait();
  EXPECT_EQ(store.reads, reads);
  for (size_t i = 0; i < checks.size(); ++i)
    EXPECT_EQ(answers[i], cases[i].right) << "'" << cases[i].typed << "'";

  store.failing = false;
  EXPECT_TRUE(auth.verifyPassword("master"));
  EXPECT_FALSE(auth.verifyPassword("master "));
  // passwordCheck and verifyPassword both read the store when called, so each throws once it
  // fails.
  store.failing = true;
  EXPECT_THROW(auth.passwordCheck("master"), SecureStoreError);
  EXPECT_THROW(auth.verifyPassword("master"), SecureStoreError);
}

// A biometric confirmation hands over the plain copy: only a right password
// becomes it, and without both stored keys there is nothing to check.
TEST_F(AuthServiceTest, OnlyARightPasswordBecomesThePlainCopy) {
  MemorySecureStore store;
  AuthService auth(store);
  // With no keys stored there is nothing to compare against.
  EXPECT_EQ(auth.keepPlainCopy("master"), AuthService::PlainCopy::NoKey);
  EncryptionHelper(store).storeMasterPassword("master");
  EXPECT_EQ(auth.keepPlainCopy("master "), AuthService::PlainCopy::Wrong);
  // A wrong password leaves the plain copy empty.
  EXPECT_EQ(auth.plainCopy(), "");
  EXPECT_EQ(auth.keepPlainCopy("master"), AuthService::PlainCopy::Kept);
  EXPECT_EQ(auth.plainCopy(), "master");
  // Removing either the salt or the derived key gives NoKey, and no plain copy is written.
  for (const char *gone : {kSaltKey, kDerivedKey}) {
    MemorySecureStore partial;
    EncryptionHelper(partial).storeMasterPassword("master");
    partial.entries.erase(gone);
    EXPECT_EQ(AuthService(partial).keepPlainCopy("master"), AuthService::PlainCopy::NoKey) << gone;
    EXPECT_FALSE(partial.entries.contains(kPlainKey)) << gone;
  }
}

} // namespace
