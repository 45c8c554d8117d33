/*
 * Tests the password prompt against a fake platform biometric prompt. The fixture opens the dialog
 * over a host widget, records each password handed over, notes whether the dialog was still open
 * at that moment, and counts closes. FakeBiometrics keeps the callback from authenticate until the
 * test calls answer, so the test decides when the platform replies and with what. TearDown sets
 * the platform biometrics back to null so the fake does not outlive the test.
 */
#include "core/crypto/encryption_helper.h"
#include "pages/password_biometric_dialog.h"
#include "platform/biometrics.h"
#include "support/dialog_host_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A platform prompt the test answers.
class FakeBiometrics : public BiometricAuth {
public:
  // Both support queries bump `queries`, so a test can tell whether the dialog asked the platform
  // at all.
  bool canCheckBiometrics() override {
    ++queries;
    return supported;
  }
  bool isDeviceSupported() override {
    ++queries;
    return supported;
  }
  // Nothing is answered here: the callback is only stored, so the dialog stays in its
  // authenticating state until the test calls answer. The reason and options are kept for checks.
  void authenticate(const QString &reason, const BiometricOptions &options,
                    std::function<void(const BiometricOutcome &)> done) override {
    lastReason = reason;
    lastOptions = options;
    pending = std::move(done);
  }
  // The callback is moved out and pending cleared before it runs, so a callback that opens a new
  // prompt can store a fresh one without it being wiped afterwards.
  void answer(BiometricOutcome outcome) {
    auto done = std::move(pending);
    pending = nullptr;
    done(outcome);
  }
  bool supported = true;
  int queries = 0;
  QString lastReason;
  BiometricOptions lastOptions;
  std::function<void(const BiometricOutcome &)> pending;
};

class PasswordPromptTest : public DialogHostFixture {
protected:
  void TearDown() override {
    setPlatformBiometrics(nullptr);
    DialogHostFixture::TearDown();
  }
  // The fake is moved into the platform slot; the returned raw pointer is what the test uses to
  // answer.
  FakeBiometrics *fakeBiometrics() {
    auto fake = std::make_unique<FakeBiometrics>();
    FakeBiometrics *raw = fake.get();
    setPlatformBiometrics(std::move(fake));
    return raw;
  }
  PasswordBiometricDialog *open(bool allowBiometric) {
    return PasswordBiometricDialog::show(
        &host, allowBiometric, "Autentícate para exportar tu base de datos.",
        [this](const QString &password) {
          received.push_back(password);
          openWhenHandedOver = !AppDialog::openDialogs(&host).isEmpty();
        },
        "Exportar base de datos", [this] { ++closed; });
  }
  // The last open dialog is the topmost, which reaches the second input dialog that the biometric
  // path opens.
  AppDialog *topDialog() {
    const auto open = AppDialog::openDialogs(&host);
    return open.isEmpty() ? nullptr : open.last();
  }

  std::vector<QString> received;
  bool openWhenHandedOver = false;
  int closed = 0;
};

TEST_F(PasswordPromptTest, TypedPasswordIsHandedOverExactlyAsTypedBeforeTheDialogCloses) {
  // Linux has no biometric prompt: nothing is offered, no error shows.
  PasswordBiometricDialog *prompt = open(/*allowBiometric=*/true);
  EXPECT_FALSE(prompt->biometricAvailable());
  EXPECT_FALSE(prompt->showsBiometricSection());
  EXPECT_EQ(prompt->errorText(), std::nullopt);
  EXPECT_EQ(prompt->titleLabel()->text(), "Exportar base de datos");
  EXPECT_EQ(prompt->passwordField()->echoMode(), QLineEdit::Password);

  // A press outside does not close it; an empty text is refused.
  QTest::mouseClick(prompt, Qt::LeftButton, {}, QPoint(3, 3));
  QTest::mouseClick(prompt->acceptButton(), Qt::LeftButton);
  EXPECT_EQ(prompt->errorText(), PasswordBiometricDialog::emptyText());
  EXPECT_EQ(topDialog(), prompt);
  EXPECT_TRUE(received.empty());

  QTest::keyClicks(prompt->passwordField(), "  pass word  ");
  QTest::keyClick(prompt->passwordField(), Qt::Key_Return);
  EXPECT_EQ(received, std::vector<QString>{"  pass word  "});
  EXPECT_TRUE(openWhenHandedOver);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(topDialog());

  // Blanks only are a password like any other; "Cancelar" hands nothing over.
  prompt = open(true);
  QTest::keyClicks(prompt->passwordField(), "   ");
  prompt->acceptButton()->click();
  EXPECT_EQ(received.back(), "   ");
  prompt = open(true);
  QTest::keyClicks(prompt->passwordField(), "typed");
  prompt->cancelButton()->click();
  EXPECT_EQ(received.size(), 2u);
  // closed is 3 for the first accept, the blanks-only accept and the cancel, while received holds
  // only the two accepted texts.
  EXPECT_EQ(closed, 3);
}

TEST_F(PasswordPromptTest, BiometricPathHandsOverTheStoredCopyOrChecksAndStoresATypedOne) {
  FakeBiometrics *bio = fakeBiometrics();
  createMasterKey("master");

  // Not allowed: not even asked.
  open(false)->cancelButton()->click();
  EXPECT_EQ(bio->queries, 0);

  // Refused: the reason under the field, typing stays possible.
  PasswordBiometricDialog *prompt = open(true);
  EXPECT_TRUE(prompt->showsBiometricSection());
  EXPECT_TRUE(prompt->authenticating());
  EXPECT_FALSE(prompt->acceptButton()->isEnabled());
  EXPECT_FALSE(prompt->cancelButton()->isEnabled());
  EXPECT_EQ(bio->lastReason, "Exportar base de datos");
  EXPECT_TRUE(bio->lastOptions.sensitiveTransaction);
  EXPECT_FALSE(bio->lastOptions.biometricOnly);
  // An answer of false with no error text counts as a refusal and shows the generic biometric
  // failure.
  bio->answer({false, std::nullopt});
  EXPECT_EQ(prompt->errorText(), PasswordBiometricDialog::biometricFailed());
  EXPECT_FALSE(prompt->showsBiometricSection());
  EXPECT_TRUE(prompt->passwordField()->isEnabled());
  prompt->cancelButton()->click();

  // Confirmed without a stored copy: the prompt closes, a second dialog asks.
  prompt = open(true);
  bio->answer({true, std::nullopt});
  // closed is 3 for the prompt opened without biometrics, the refused one that was cancelled, and
  // this one closing on success.
  EXPECT_EQ(closed, 3);
  AppDialog *input = topDialog();
  ASSERT_TRUE(input);
  EXPECT_EQ(input->titleLabel()->text(), PasswordBiometricDialog::inputTitle());
  auto *field = input->findChild<QLineEdit *>();
  QTest::keyClicks(field, "wrong");
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_TRUE(topDialog());
  EXPECT_EQ(topDialog()->titleLabel()->text(), PasswordBiometricDialog::wrongTitle());
  EXPECT_TRUE(received.empty());
  // The first action leaves the wrong-password notice with received still empty.
  topDialog()->actions().first()->click();

  open(true);
  bio->answer({true, std::nullopt});
  field = topDialog()->findChild<QLineEdit *>();
  QTest::keyClicks(field, "master");
  topDialog()->actions().last()->click();
  EXPECT_EQ(received, std::vector<QString>{"master"});
  // The typed password matched the master key, so it was handed over and also stored under
  // kPlainKey. The next successful answer hands over that stored copy without a dialog.
  EXPECT_EQ(keys().entries[kPlainKey], "master");
  EXPECT_FALSE(topDialog());

  // From now on the stored copy is handed over without a dialog.
  open(true);
  bio->answer({true, std::nullopt});
  EXPECT_EQ(received.back(), "master");
  EXPECT_TRUE(openWhenHandedOver);
  EXPECT_FALSE(topDialog());

  // A failing request shows its error.
  prompt = open(true);
  bio->answer({false, QString("sensor busy")});
  // An error text from the platform is shown after a fixed prefix instead of the generic failure.
  EXPECT_EQ(prompt->errorText(), "Error de biometría: sensor busy");
}

} // namespace
