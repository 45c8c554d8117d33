/*
 * Reads and writes single preference values in the user-scope native settings store under the
 * fixed names quorv/quorv. Each call opens a fresh QSettings, so nothing is cached between calls.
 * Every write, removal or clear is synced at once and throws when the store reports an error.
 */
#include "platform/preferences.h"

#include <QSettings>
#include <stdexcept>

namespace {

QSettings settings() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, "quorv", "quorv");
}

void commit(QSettings &s) {
  s.sync();
  if (s.status() != QSettings::NoError)
    throw std::runtime_error("The preferences could not be saved.");
}

} // namespace

namespace Preferences {

std::optional<QString> getString(const QString &key) {
  auto s = settings();
  if (!s.contains(key))
    return std::nullopt;
  return s.value(key).toString();
}

std::optional<bool> getBool(const QString &key) {
  auto s = settings();
  if (!s.contains(key))
    return std::nullopt;
  return s.value(key).toBool();
}

std::optional<qint64> getInt(const QString &key) {
  auto s = settings();
  if (!s.contains(key))
    return std::nullopt;
  bool ok = false;
  // A stored value that does not convert to a 64-bit integer reads as absent, just like a missing
  // key.
  qint64 v = s.value(key).toLongLong(&ok);
  if (!ok)
    return std::nullopt;
  return v;
}

void setString(const QString &key, const QString &value) {
  auto s = settings();
  s.setValue(key, value);
  commit(s);
}

void setBool(const QString &key, bool value) {
  auto s = settings();
  s.setValue(key, value);
  commit(s);
}

void setInt(const QString &key, qint64 value) {
  auto s = settings();
  s.setValue(key, value);
  commit(s);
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
