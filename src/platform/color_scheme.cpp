#include "platform/color_scheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

namespace {

const char *const kService = "org.freedesktop.portal.Desktop";
const char *const kPath = "/org/freedesktop/portal/desktop";
const char *const kInterface = "org.freedesktop.portal.Settings";
const char *const kNamespace = "org.freedesktop.appearance";
const char *const kKey = "color-scheme";

// The portal wraps the value once or twice in a variant; 1 means dark.
bool isDarkValue(QVariant v) {
  for (int i = 0; i < 3 && v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>(); ++i)
    v = v.value<QDBusVariant>().variant();
  bool ok = false;
  const uint scheme = v.toUInt(&ok);
  return ok && scheme == 1;
}

} // namespace

SystemColorScheme &SystemColorScheme::instance() {
  static SystemColorScheme scheme;
  return scheme;
}

SystemColorScheme::SystemColorScheme() {
  // Without an address Qt would try to launch a bus of its own: not wanted.
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
    return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected())
    return;
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Read");
  call << QString::fromLatin1(kNamespace) << QString::fromLatin1(kKey);
  // Short: a missing portal must not hold up start-up.
  const QDBusMessage reply = bus.call(call, QDBus::Block, 300);
  if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
    prefersDark_ = isDarkValue(reply.arguments().first());
  bus.connect(kService, kPath, kInterface, "SettingChanged", this,
              SLOT(onSettingChanged(QString, QString, QDBusVariant)));
}

void SystemColorScheme::onSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value) {
  if (ns != QLatin1String(kNamespace) || key != QLatin1String(kKey))
    return;
  const bool dark = isDarkValue(value.variant());
  if (dark == prefersDark_)
    return;
  prefersDark_ = dark;
  emit changed(dark);
}
