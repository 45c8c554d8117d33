#pragma once

#include <QString>
#include <optional>

// The application's preferences store (QSettings under the application's own
// name). Values are read back typed; a missing key is an empty optional.
namespace Preferences {
std::optional<QString> getString(const QString &key);
std::optional<bool> getBool(const QString &key);
std::optional<qint64> getInt(const QString &key);
void setString(const QString &key, const QString &value);
void setBool(const QString &key, bool value);
void setInt(const QString &key, qint64 value);
void remove(const QString &key);
void clear();
} // namespace Preferences
