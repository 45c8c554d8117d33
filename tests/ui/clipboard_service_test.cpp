/*
 * Tests the service that copies a secret and clears the clipboard thirty seconds after the newest
 * copy, but only while the clipboard still holds that text; it also tests the plain-copy helper
 * and its confirmation text. The fixture gives the shared service instance a timer made by
 * ManualTime, so each `time.advance` steps the clock by hand instead of waiting. Each test starts
 * with the clipboard holding "before".
 */
#include "support/manual_time.h"
#include "ui/clipboard_service.h"
#include "ui/copy_to_clipboard.h"
#include "ui/snack_bar.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

namespace {

class ClipboardServiceTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The service instance is shared by every test, so each test gives it a timer from its own
    // manual clock; without this, the waits below would take real time.
    ClipboardService::instance().setTimer(time.makeTimer());
    clipboard()->setText("before");
  }
  // Takes the timer away before `time` is destroyed, so the shared service keeps nothing made from
  // this fixture's clock.
  void TearDown() override { ClipboardService::instance().setTimer(nullptr); }
  static QClipboard *clipboard() { return QGuiApplication::clipboard(); }
  ManualTime time;
};

} // namespace

TEST_F(ClipboardServiceTest, ClearsThirtySecondsAfterTheNewestCopyOnlyWhileItIsStillThere) {
  auto &service = ClipboardService::instance();
  service.copyWithAutoClear("A", nullptr, "A copied");
  EXPECT_EQ(clipboard()->text(), "A");
  // A copy made by the service also carries the password hint format, with "secret" as its
  // payload.
  EXPECT_EQ(clipboard()->mimeData()->data(ClipboardService::kPasswordHintMime), "secret");
  time.advance(10'000);
  service.copyWithAutoClear("B", nullptr, "B copied");
  time.advance(20'000); // 30 s after A: the new copy restarted the clock
  EXPECT_EQ(clipboard()->text(), "B");
  // B was copied at 10 000 ms, so its deadline is 40 000 ms; the clock now reaches exactly that,
  // and the text is cleared.
  time.advance(10'000);
  EXPECT_EQ(clipboard()->text(), "");
  // Once the clipboard is cleared, the service holds no last copy.
  EXPECT_FALSE(service.lastCopied());

  // Something copied since is left alone, and so is its timer's end.
  service.copyWithAutoClear("C", nullptr, "C copied");
  // The user overwrites C before its deadline, so the timer sees text that is not its own and
  // leaves it in place.
  clipboard()->setText("the user's own");
  time.advance(30'000);
  EXPECT_EQ(clipboard()->text(), "the user's own");

  // A plain copy of the same text still counts as the secret.
  service.copyWithAutoClear("D", nullptr, "D copied");
  // The plain copy drops the hint format, but the text is still "D", so the pending timer still
  // clears it at 30 s.
  copyPlainToClipboard(nullptr, "D", "Contenido");
  EXPECT_FALSE(clipboard()->mimeData()->hasFormat(ClipboardService::kPasswordHintMime));
  time.advance(30'000);
  EXPECT_EQ(clipboard()->text(), "");
}

TEST_F(ClipboardServiceTest, QuitTakesTheSecretOffOnlyIfStillHeld) {
  auto &service = ClipboardService::instance();
  service.copyWithAutoClear("secret", nullptr, "copied");
  // Clears at once instead of waiting, and cancels the pending timer.
  service.clearIfStillHeld();
  EXPECT_EQ(clipboard()->text(), "");
  EXPECT_FALSE(service.isClearPending());

  service.copyWithAutoClear("secret", nullptr, "copied");
  clipboard()->setText("mine");
  // The clipboard now holds the user's text, so the immediate clear leaves it alone.
  service.clearIfStillHeld();
  EXPECT_EQ(clipboard()->text(), "mine");
}

TEST(CopyPlainToClipboard, ConfirmationDependsOnTheExactLabel) {
  // The match is exact and case-sensitive: "Contraseña" gets the feminine "copiada", while the
  // lowercase "contraseña" falls to the default "copiado".
  const std::pair<QString, QString> cases[] = {
      {"Contraseña", "Contraseña copiada al portapapeles"},
      {"Contenido", "Contenido copiado al portapapeles"},
      {"contraseña", "contraseña copiado al portapapeles"},
      {"Email", "Email copiado al portapapeles"},
  };
  for (const auto &[label, message] : cases)
    EXPECT_EQ(copiedConfirmation(label), message) << label.toStdString();
  // A plain copy with no parent widget still sets the clipboard text.
  copyPlainToClipboard(nullptr, "plain value", "Usuario");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "plain value");
}
