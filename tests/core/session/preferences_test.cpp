/*
 * Writes raw values straight into the native QSettings store. It checks that Preferences::getBool
 * and AuthService's remember switch read true only for the text "true" or "1", a boolean true or
 * the integer 1. Every other text, number, case variant or list reads as false.
 */
#include "core/session/auth_service.h"
#include "core/session/preferences.h"

#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <gtest/gtest.h>

namespace {

// The file is hand-editable: whatever it holds, a switch is on only when it
// says so, and the one that skips the password most of all.
TEST(Preferences, ABooleanIsTrueOnlyWhenItSaysSo) {
  const std::pair<QVariant, bool> cases[] = {
      {QString("true"), true},
      {QString("1"), true},
      {true, true},
      {1, true},
      {QString("false"), false},
      {QString("0"), false},
      {false, false},
      {QString("no"), false},
      {QString("off"), false},
      {QString("maybe"), false},
      {QString(""), false},
      {QString("TRUE"), false},
      {QString("yes"), false},
      {QString("2"), false},
      {2, false},
      {-1, false},
      {1.5, false},
      {QStringList{"true", "1"}, false},
      {QStringList{"true"}, false},
  };
  // Both keys are written each time, so the rule holds for any switch and not only
  // remember_password.
  for (const auto &[stored, expected] : cases) {
    {
      // The inner scope syncs and destroys this QSettings before Preferences reads the same store.
      QSettings s(QSettings::NativeFormat, QSettings::UserScope, "quorv", "quorv");
      s.setValue("remember_password", stored);
      s.setValue("auto_start", stored);
      s.sync();
    }
    const std::string shown = stored.toStringList().join(",").toStdString() + " (" + stored.typeName() + ")";
    EXPECT_EQ(Preferences::getBool("remember_password"), expected) << shown;
    EXPECT_EQ(Preferences::getBool("auto_start"), expected) << shown;
    EXPECT_EQ(AuthService().shouldRememberPassword(), expected) << shown;
  }
  // Once cleared, the switch is absent, and an absent switch also means no remembering.
  Preferences::clear();
  EXPECT_EQ(Preferences::getBool("remember_password"), std::nullopt);
  EXPECT_FALSE(AuthService().shouldRememberPassword());
}

} // namespace
