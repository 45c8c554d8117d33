#include "platform/autostart.h"

#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

TEST(AutoStart, EnableWritesAQuotedEntryAndDisableRemovesIt) {
  const QString entry =
      QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/autostart/quorv.desktop";
  AutoStart::setup("quorv", "/opt/my apps/quorv \"beta\"");
  AutoStart::disable();
  EXPECT_FALSE(AutoStart::isEnabled()) << "setting up switches nothing on";

  AutoStart::enable();
  EXPECT_TRUE(AutoStart::isEnabled());
  QFile f(entry);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(f.readAll());
  EXPECT_TRUE(text.contains("Exec=\"/opt/my apps/quorv \\\\\"beta\\\\\"\"\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("Name=quorv\n"));

  AutoStart::disable();
  EXPECT_FALSE(AutoStart::isEnabled());
  EXPECT_FALSE(QFile::exists(entry));
  EXPECT_NO_THROW(AutoStart::disable());
}

namespace {
// Reads an Exec value back as the Desktop Entry rules say: the string
// escapes first, then the one quoted argument, then "%%".
QString readExec(const QString &value) {
  QString unescaped;
  for (qsizetype i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      const QChar n = value[++i];
      unescaped += n == 's'   ? QChar(' ')
                   : n == 'n' ? QChar('\n')
                   : n == 't' ? QChar('\t')
                   : n == 'r' ? QChar('\r')
                              : n;
      if (n != '\\' && n != 's' && n != 'n' && n != 't' && n != 'r')
        unescaped.insert(unescaped.size() - 1, '\\'); // not a string escape: left for the quoting
    } else {
      unescaped += value[i];
    }
  }
  if (!unescaped.startsWith('"') || !unescaped.endsWith('"'))
    return "<not quoted>";
  QString arg;
  for (qsizetype i = 1; i + 1 < unescaped.size(); ++i) {
    QChar c = unescaped[i];
    if (c == '\\') {
      c = unescaped[++i];
      if (c != '"' && c != '`' && c != '$' && c != '\\')
        return "<bad escape>";
    } else if (c == '"' || c == '`' || c == '$') {
      return "<unescaped reserved character>";
    } else if (c == '%') {
      if (unescaped[++i] != '%')
        return "<field code>";
    }
    arg += c;
  }
  return arg;
}
} // namespace

TEST(AutoStart, ExecQuotesEveryReservedCharacterAndRefusesControlCharacters) {
  for (const QString &path :
       {QString("/opt/quorv"), QString("/opt/my apps/quorv"), QString("/home/a/100%/quorv"),
        QString("/home/$USER/`id`/quorv"), QString("/opt/q\\\"x\\\"/quorv"), QString("/opt/a\\b/quorv"),
        QString::fromUtf8("/opt/ñandú/quorv")}) {
    const QString exec = AutoStart::execValue(path);
    EXPECT_EQ(readExec(exec), path) << exec.toStdString();
  }
  for (const QString &path : {QString("/opt/a\nExec=/bin/evil"), QString("/opt/a\tb"), QString("/opt/a\x7f")})
    EXPECT_THROW(AutoStart::execValue(path), std::runtime_error) << path.toStdString();

  AutoStart::setup("quorv", "/opt/a\nX=1/quorv");
  EXPECT_THROW(AutoStart::enable(), std::runtime_error);
  EXPECT_FALSE(AutoStart::isEnabled()) << "no entry is written for such a path";
}
