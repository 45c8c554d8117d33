#pragma once

#include <QDBusVariant>
#include <QObject>

// The desktop's light/dark preference. Qt 6.4 has no colour-scheme query of
// its own, so this asks the desktop portal's "org.freedesktop.appearance"
// setting over the session bus and follows its changes; without a portal
// (or without a session bus) the desktop counts as light.
class SystemColorScheme : public QObject {
  Q_OBJECT
public:
  static SystemColorScheme &instance();
  bool prefersDark() const { return prefersDark_; }

signals:
  void changed(bool prefersDark);

private slots:
  void onSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value);

private:
  SystemColorScheme();
  bool prefersDark_ = false;
};
