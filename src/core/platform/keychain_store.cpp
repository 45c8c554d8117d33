#include "core/platform/keychain_store.h"

#include "core/platform/app_thread_calls.h"
#include "core/platform/key_store_missing_error.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace {

// Runs one job to completion. The callers want a plain call; user input is
// held back meanwhile so nothing can act on a half-finished state.
void runJob(QKeychain::Job &job) {
  if (!QCoreApplication::instance())
    throw SecureStoreError("The secure key store needs a running application.");
  QEventLoop loop;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
  job.setAutoDelete(false);
  job.start();
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// A search in a locked collection whose unlock prompt is cancelled (or that
// has no prompter) comes back from the Secret Service as "no such item",
// without an error. Asked whenever an entry seems absent, so a locked store
// is never taken for an empty one.
bool secretServiceLocked() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected())
    return false;
  QDBusMessage call =
      QDBusMessage::createMethodCall("org.freedesktop.secrets", "/org/freedesktop/secrets/aliases/default",
                                     "org.freedesktop.DBus.Properties", "Get");
  call << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
  const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
    return false; // no Secret Service, or no default collection: nothing to unlock
  return qvariant_cast<QDBusVariant>(reply.arguments().first()).variant().toBool();
#else
  return false;
#endif
}

// After a failed job: no session bus, or no Secret Service on it (none ran
// and none could be started for the job), as opposed to one that refused.
bool secretServiceMissing() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface())
    return true;
  const QDBusReply<bool> registered =
      bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"));
  return registered.isValid() && !registered.value();
#else
  return false;
#endif
}

[[noreturn]] void fail(const QKeychain::Job &job) {
  if (secretServiceMissing())
    throw KeyStoreMissingError();
  throw SecureStoreError("The secure key store failed: " + job.errorString().toStdString());
}

} // namespace

KeychainSecureStore::KeychainSecureStore(std::string service) : service_(std::move(service)) {}

// The jobs belong to the application's thread: a call from a worker (the
// import's commit) runs there and is waited for.
std::optional<std::string> KeychainSecureStore::read(const std::string &key) {
  std::optional<std::string> value;
  AppThreadCalls::run([&] { value = readHere(key); });
  return value;
}

void KeychainSecureStore::write(const std::string &key, const std::string &value) {
  AppThreadCalls::run([&] { writeHere(key, value); });
}

void KeychainSecureStore::remove(const std::string &key) {
  AppThreadCalls::run([&] { removeHere(key); });
}

std::optional<std::string> KeychainSecureStore::readHere(const std::string &key) {
  QKeychain::ReadPasswordJob job(QString::fromStdString(service_));
  job.setInsecureFallback(false);
  job.setKey(QString::fromStdString(key));
  runJob(job);
  if (job.error() == QKeychain::EntryNotFound) {
    if (secretServiceLocked())
      throw SecureStoreError(kKeyStoreLocked, SecureStoreError::Reason::Locked);
    return std::nullopt;
  }
  if (job.error() != QKeychain::NoError)
    fail(job);
  return job.textData().toStdString();
}

void KeychainSecureStore::writeHere(const std::string &key, const std::string &value) {
  QKeychain::WritePasswordJob job(QString::fromStdString(service_));
  job.setInsecureFallback(false);
  job.setKey(QString::fromStdString(key));
  job.setTextData(QString::fromStdString(value));
  runJob(job);
  if (job.error() != QKeychain::NoError)
    fail(job);
}

void KeychainSecureStore::removeHere(const std::string &key) {
  QKeychain::DeletePasswordJob job(QString::fromStdString(service_));
  job.setInsecureFallback(false);
  job.setKey(QString::fromStdString(key));
  runJob(job);
  // Deleting what is not there is no failure.
  if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
    fail(job);
}
