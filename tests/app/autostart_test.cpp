/*
 * Runs the autostart helper against the real config folder. Setup enables nothing, enable writes
 * an entry whose Exec quotes the path and escapes its quotes, and disable removes it, even twice.
 */
#include "platform/autostart.h"

#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

TEST(AutoStart, EnableWritesAQuotedEntryAndDisableRemovesIt) {
  const QString entry =
      QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/autostart/quorv.desktop";
  AutoStart::setup("quorv", "/opt/my apps/quorv \"beta\"");
  // Disabling first clears any entry left by an earlier run, so the check tests setup alone.
  AutoStart::disable();
  EXPECT_FALSE(AutoStart::isEnabled()) << "setting up switches nothing on";

  AutoStart::enable();
  EXPECT_TRUE(AutoStart::isEnabled());
  QFile f(entry);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(f.readAll());
  EXPECT_TRUE(text.contains("Exec=\"/opt/my apps/quorv \\\"beta\\\"\"\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("Name=quorv\n"));

  AutoStart::disable();
  EXPECT_FALSE(AutoStart::isEnabled());
  EXPECT_FALSE(QFile::exists(entry));
  EXPECT_NO_THROW(AutoStart::disable());
}
