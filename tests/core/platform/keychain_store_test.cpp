// Against a real Secret Service (gnome-keyring on a private session bus).
#include "core/crypto/encryption_helper.h"
#include "core/platform/key_store_missing_error.h"
#include "core/platform/keychain_store.h"
#include "core/session/auth_service.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

// Runs against the live service, so the first remove clears any "probe" left by an earlier run and
// the first read really sees absence. The checks show that an absent entry reads as nullopt, that
// non-ASCII UTF-8 comes back byte for byte, that an empty string stays distinct from absence, and
// that removing an absent entry does not throw.
TEST(KeychainStore, WritesReadsAndDeletesAgainstTheRealService) {
  KeychainSecureStore store("quorv-test");
  store.remove("probe");
  EXPECT_EQ(store.read("probe"), std::nullopt) << "a missing entry is not a failure";

  store.write("probe", "ñandú €");
  EXPECT_EQ(store.read("probe"), "ñandú €");
  store.write("probe", "");
  EXPECT_EQ(store.read("probe"), "") << "an empty value is still a value";

  store.remove("probe");
  EXPECT_EQ(store.read("probe"), std::nullopt);
  EXPECT_NO_THROW(store.remove("probe")) << "deleting nothing is no failure";
}

TEST(KeychainStore, MasterKeyRoundTripThroughTheCipher) {
  KeychainSecureStore backend("quorv-test");
  // The cache owns its own KeychainSecureStore on the same service name, while backend is a
  // separate uncached handle, so backend's reads show what the cached store actually wrote
  // through.
  CachedSecureStore store(std::make_unique<KeychainSecureStore>("quorv-test"));
  EncryptionHelper helper(store);
  helper.storeMasterPassword("s3cret");
  // Only the lengths of the stored salt and derived key are checked, not their contents.
  EXPECT_EQ(backend.read(kSaltKey)->size(), 24u);
  EXPECT_EQ(backend.read(kDerivedKey)->size(), 44u);
  EXPECT_TRUE(helper.verifyPassword("s3cret"));
  // A trailing space must fail, so the password is compared exactly, with no trimming.
  EXPECT_FALSE(helper.verifyPassword("s3cret "));
  std::string cipher = helper.encryptText("root@db");
  EXPECT_EQ(helper.decryptText(cipher), "root@db");
  // Both entries are removed through the uncached handle so the service keeps no master key from
  // this test.
  backend.remove(kSaltKey);
  backend.remove(kDerivedKey);
}

// ---- a locked collection -------------------------------------------------

// The secret struct of the Secret Service: (session, parameters, value, content type).
struct ServiceSecret {
  QDBusObjectPath session;
  QByteArray parameters;
  QByteArray value;
  QString contentType;
};
// With this declaration and the qDBusRegisterMetaType call in unlockCollection, a ServiceSecret
// can travel inside a QVariant and QtDBus marshals it through the two operators below.
Q_DECLARE_METATYPE(ServiceSecret)

QDBusArgument &operator<<(QDBusArgument &arg, const ServiceSecret &s) {
  // beginStructure and endStructure send the four fields as one D-Bus struct, in the same order
  // the reader expects.
  arg.beginStructure();
  arg << s.session << s.parameters << s.value << s.contentType;
  arg.endStructure();
  return arg;
}
const QDBusArgument &operator>>(const QDBusArgument &arg, ServiceSecret &s) {
  arg.beginStructure();
  arg >> s.session >> s.parameters >> s.value >> s.contentType;
  arg.endStructure();
  return arg;
}

namespace {

// The well-known bus name and object path of the Secret Service.
const QString kService = QStringLiteral("org.freedesktop.secrets");
const QString kServicePath = QStringLiteral("/org/freedesktop/secrets");

QDBusObjectPath defaultCollection() {
  QDBusMessage call =
      QDBusMessage::createMethodCall(kService, kServicePath, "org.freedesktop.Secret.Service", "ReadAlias");
  call << QStringLiteral("default");
  const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
  // A failed ReadAlias gives an empty path, which the locked-collection test rejects with its
  // first assertion.
  if (reply.type() != QDBusMessage::ReplyMessage)
    return {};
  return qvariant_cast<QDBusObjectPath>(reply.arguments().value(0));
}

// Locks the collection the way the desktop's lock does: no prompt needed.
bool lockCollection(const QDBusObjectPath &collection) {
  QDBusMessage call =
      QDBusMessage::createMethodCall(kService, kServicePath, "org.freedesktop.Secret.Service", "Lock");
  // Lock takes a list of object paths, so the one collection is wrapped in a list. Only the reply
  // type is checked after that.
  call << QVariant::fromValue(QList<QDBusObjectPath>{collection});
  return QDBusConnection::sessionBus().call(call).type() == QDBusMessage::ReplyMessage;
}

// Unlocking needs a prompter, which the test session has none of; the
// daemon's own interface takes the password the script unlocked it with.
bool unlockCollection(const QDBusObjectPath &collection) {
  // The struct type must be registered before it is put into a message, or QtDBus cannot marshal
  // it.
  qDBusRegisterMetaType<ServiceSecret>();
  QDBusConnection bus = QDBusConnection::sessionBus();
  QDBusMessage open =
      QDBusMessage::createMethodCall(kService, kServicePath, "org.freedesktop.Secret.Service", "OpenSession");
  // The "plain" algorithm takes an empty string variant as input. OpenSession replies (output,
  // session path), which is why the session path is read from argument 1.
  open << QStringLiteral("plain") << QVariant::fromValue(QDBusVariant(QString()));
  const QDBusMessage session = bus.call(open);
  if (session.type() != QDBusMessage::ReplyMessage)
    return false;
  // When the variable is unset, "throwaway" is used, so it has to be the password the keyring was
  // started with.
  const char *password = std::getenv("QUORV_TEST_KEYRING_PASSWORD");
  ServiceSecret secret{qvariant_cast<QDBusObjectPath>(session.arguments().value(1)),
                       {},
                       QByteArray(password ? password : "throwaway"),
                       QStringLiteral("text/plain")};
  QDBusMessage unlock = QDBusMessage::createMethodCall(
      kService, kServicePath, "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface",
      "UnlockWithMasterPassword");
  unlock << QVariant::fromValue(collection) << QVariant::fromValue(secret);
  return bus.call(unlock).type() == QDBusMessage::ReplyMessage;
}

} // namespace

TEST(KeychainStore, ALockedCollectionIsAFailureNeverAnEmptyStore) {
  KeychainSecureStore store("quorv-test");
  // An entry is written before locking, so a read that returns nothing would show the failure
  // being hidden as absence.
  store.write(kDerivedKey, "stored-key");
  const QDBusObjectPath collection = defaultCollection();
  ASSERT_FALSE(collection.path().isEmpty()) << "the session has a default collection";
  ASSERT_TRUE(lockCollection(collection));
  // The destructor unlocks on every way out of the test, including a failed ASSERT. It also runs
  // after the explicit unlock near the end, so unlock is called twice on a passing run.
  struct Unlock {
    QDBusObjectPath c;
    ~Unlock() { EXPECT_TRUE(unlockCollection(c)) << "the collection is unlocked again for the other tests"; }
  } unlockAtEnd{collection};

  // Exactly what start-up asks: is there a master key?
  EXPECT_THROW(store.read(kDerivedKey), SecureStoreError);
  // Even a key that was never written throws while locked: the store cannot tell hidden from
  // absent.
  EXPECT_THROW(store.read("never-written"), SecureStoreError);
  // The first handler catches only KeyStoreMissingError. Any other SecureStoreError is expected
  // and ignored by the empty second handler.
  try {
    store.read(kDerivedKey);
  } catch (const KeyStoreMissingError &) {
    ADD_FAILURE() << "a locked store is there: it is not reported as missing";
  } catch (const SecureStoreError &) {
  }
  // A fresh cached store starts with nothing cached from before the lock.
  CachedSecureStore cached(std::make_unique<KeychainSecureStore>("quorv-test"));
  EXPECT_THROW(AuthService(cached).isPasswordCreated(), SecureStoreError);
  EXPECT_THROW(cached.read(kDerivedKey), SecureStoreError) << "the failure is not cached as absent";

  ASSERT_TRUE(unlockCollection(collection));
  // The same cached handle now returns the key, so the earlier failures left no cached absence
  // behind.
  EXPECT_EQ(cached.read(kDerivedKey), "stored-key") << "once unlocked, the same handle finds the key";
  store.remove(kDerivedKey);
  EXPECT_EQ(store.read(kDerivedKey), std::nullopt);
}

// A session bus on which no Secret Service runs and none can be started, and
// no session bus at all: the read says the key store is missing, not locked.
TEST(KeychainStore, NoServiceOnTheBusIsAMissingKeyStore) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile config(dir.filePath("bus.conf"));
  ASSERT_TRUE(config.open(QIODevice::WriteOnly));
  // A session-type bus listens in the temporary directory with an allow-all policy and no service
  // directories, so it has nothing to start for the Secret Service name.
  config.write(
      QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                     "<policy context=\"default\"><allow send_destination=\"*\"/><allow "
                     "receive_sender=\"*\"/><allow own=\"*\"/>"
                     "</policy></busconfig>\n")
          .arg(dir.path())
          .toUtf8());
  config.close();
  QProcess bus;
  // With --print-address, the daemon writes its address to stdout once it listens, and the first
  // line read below is that address.
  bus.start("dbus-daemon", {"--nofork", "--print-address", "--config-file=" + config.fileName()});
  ASSERT_TRUE(bus.waitForStarted(10000));
  ASSERT_TRUE(bus.waitForReadyRead(10000)) << bus.readAllStandardError().toStdString();
  const QString emptyBus = QString::fromUtf8(bus.readLine()).trimmed();
  ASSERT_FALSE(emptyBus.isEmpty());

  struct Case {
    const char *what;
    QString address;
  };
  const Case cases[] = {{"a bus without a Secret Service", emptyBus},
                        {"no session bus", "unix:path=" + dir.filePath("nothing-listens-here")}};
  for (const Case &c : cases) {
    QProcess child;
    // Each child gets the system environment with only the bus address replaced. Running the read
    // in its own process gives it a session-bus connection made from that address, apart from this
    // process's connection.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", c.address);
    child.setProcessEnvironment(env);
    child.start(QUORV_KEY_STORE_CHILD, {});
    ASSERT_TRUE(child.waitForFinished(60000)) << c.what;
    EXPECT_EQ(QString::fromUtf8(child.readAllStandardOutput()).trimmed().toStdString(), "missing") << c.what;
  }
  // The private daemon is killed and reaped so it does not outlive the test.
  bus.kill();
  bus.waitForFinished(10000);
}
