#include "platform/autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <stdexcept>

QString AutoStart::appName_;
QString AutoStart::executable_;

void AutoStart::setup(const QString &appName, const QString &executablePath) {
  appName_ = appName;
  executable_ = executablePath;
}

QString AutoStart::entryPath() {
  QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return config + "/autostart/" + appName_ + ".desktop";
}

QString AutoStart::execValue(const QString &executable) {
  // A control character (a newline would start a line of its own) has no
  // place in an Exec value.
  for (QChar c : executable)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f)
      throw std::runtime_error(
          "The program's path holds a control character; launch at start-up is not set.");
  // Inside a quoted argument `"`, backquote, `$` and backslash take a
  // backslash; "%" is written "%%" (it starts a field code). The string
  // escapes come on top: every backslash is written twice.
  QString quoted;
  for (QChar c : executable) {
    if (c == '"' || c == '`' || c == '$' || c == '\\')
      quoted += '\\';
    if (c == '%')
      quoted += '%';
    quoted += c;
  }
  quoted.replace("\\", "\\\\");
  return '"' + quoted + '"';
}

void AutoStart::enable() {
  if (appName_.isEmpty())
    throw std::runtime_error("Launch at start-up was not set up.");
  const QString exec = execValue(executable_);
  QDir().mkpath(QFileInfo(entryPath()).absolutePath());
  QSaveFile file(entryPath());
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
    throw std::runtime_error(file.errorString().toStdString());
  QString text = "[Desktop Entry]\nType=Application\nName=" + appName_ + "\nExec=" + exec +
                 "\nX-GNOME-Autostart-enabled=true\n";
  file.write(text.toUtf8());
  if (!file.commit())
    throw std::runtime_error(file.errorString().toStdString());
}

void AutoStart::disable() {
  QFile file(entryPath());
  if (file.exists() && !file.remove())
    throw std::runtime_error(file.errorString().toStdString());
}

bool AutoStart::isEnabled() {
  return !appName_.isEmpty() && QFile::exists(entryPath());
}
