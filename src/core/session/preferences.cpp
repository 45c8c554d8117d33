#include "core/session/preferences.h"
#include "core/session/preferences_error.h"

#include <QSettings>
#include <QVariant>
#include <stdexcept>

namespace {

QSettings settings() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, "quorv", "quorv");
}

void commit(QSettings &s) {
  s.sync();
  if (s.status() != QSettings::NoError)
    throw PreferencesError(s.status() == QSettings::FormatError ? PreferencesError::Reason::Format
                                                                : PreferencesError::Reason::Access,
                           s.fileName());
}

// A value that could not be saved must not linger in the settings' shared
// cache: reads would see it, and the next save that works would store it.
void write(const QString &key, const QVariant &value) {
  auto s = settings();
  const std::optional<QVariant> before =
      s.contains(key) ? std::optional<QVariant>(s.value(key)) : std::nullopt;
  s.setValue(key, value);
  try {
    commit(s);
  } catch (...) {
    if (before)
      s.setValue(key, *before);
    else
      s.remove(key);
    throw;
  }
}

} // namespace

PreferencesError::PreferencesError(Reason reason, const QString &fileName)
    : std::runtime_error(
          "The preferences could not be saved: the file " + fileName.toStdString() +
          (reason == Reason::Format ? " is not in the format of preferences." : " cannot be written.")),
      reason_(reason), fileName_(fileName) {}

namespace Preferences {

std::optional<QString> getString(const QString &key) {
  auto s = settings();
  if (!s.contains(key))
    return std::nullopt;
  return s.value(key).toString();
}

// A switch is on only when it says so: a hand-edited "no", "off" or "maybe"
// must not turn on a setting such as the one that skips the password.
std::optional<bool> getBool(const QString &key) {
  auto s = settings();
  if (!s.contains(key))
    return std::nullopt;
  const QVariant value = s.value(key);
  if (value.typeId() == QMetaType::Bool)
    return value.toBool();
  switch (value.typeId()) {
  case QMetaType::QString:
  case QMetaType::Int:
  case QMetaType::LongLong:
  case QMetaType::UInt:
  case QMetaType::ULongLong:
    break;
  default:
    return false;
  }
  const QString text = value.toString();
  return text == QLatin1String("true") || text == QLatin1String("1");
}

std::optional<qint64> getInt(const QString &key) {
  auto s = settings();
  if (!s.contains(key))
    return std::nullopt;
  bool ok = false;
  qint64 v = s.value(key).toLongLong(&ok);
  if (!ok)
    return std::nullopt;
  return v;
}

void setString(const QString &key, const QString &value) {
  write(key, value);
}

void setBool(const QString &key, bool value) {
  write(key, value);
}

void setInt(const QString &key, qint64 value) {
  write(key, value);
}

void remove(const QString &key) {
  auto s = settings();
  s.remove(key);
  commit(s);
}

void clear() {
  auto s = settings();
  s.clear();
  commit(s);
}

} // namespace Preferences
