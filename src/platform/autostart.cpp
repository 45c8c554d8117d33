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

void AutoStart::enable() {
  if (appName_.isEmpty())
    throw std::runtime_error("Launch at start-up was not set up.");
  QDir().mkpath(QFileInfo(entryPath()).absolutePath());
  QSaveFile file(entryPath());
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
    throw std::runtime_error(file.errorString().toStdString());
  // Exec takes the path quoted, so blanks in it stay one argument.
  QString exec = executable_;
  exec.replace("\\", "\\\\").replace("\"", "\\\"");
  QString text = "[Desktop Entry]\nType=Application\nName=" + appName_ + "\nExec=\"" + exec +
                 "\"\nX-GNOME-Autostart-enabled=true\n";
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
