// The real executable: one instance per user, the vault created at start.
#include "platform/single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

class StartupTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    QDir(home_.path()).mkpath("runtime");
    QFile::setPermissions(home_.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert("HOME", home_.path());
    env_.insert("XDG_RUNTIME_DIR", home_.path() + "/runtime");
    env_.insert("XDG_DATA_HOME", home_.path() + "/data");
    env_.insert("XDG_CONFIG_HOME", home_.path() + "/config");
    env_.insert("QT_QPA_PLATFORM", "offscreen");
    // The test process and the app must see the same socket folder.
    runtimeBefore_ = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", (home_.path() + "/runtime").toUtf8());
  }
  void TearDown() override {
    // Later tests in this process must not find a folder that is gone.
    qputenv("XDG_RUNTIME_DIR", runtimeBefore_);
    if (first_.state() != QProcess::NotRunning) {
      first_.kill();
      first_.waitForFinished(5000);
    }
  }
  QString dbPath() const { return home_.path() + "/data/quorv/app_database.db"; }
  void startFirst() {
    first_.setProcessEnvironment(env_);
    first_.start(QUORV_EXE, {});
    ASSERT_TRUE(first_.waitForStarted(10000));
    for (int i = 0; i < 200 && !QFile::exists(dbPath()); ++i)
      QThread::msleep(50);
    ASSERT_TRUE(QFile::exists(dbPath())) << "the vault exists once the window is up";
    // A vault may be left from an earlier run: wait until this one answers.
    bool answers = false;
    for (int i = 0; i < 200 && !answers; ++i) {
      QLocalSocket probe;
      probe.connectToServer(SingleInstance::socketPath("quorv_single_instance_mutex"));
      answers = probe.waitForConnected(100);
      if (!answers)
        QThread::msleep(50);
    }
    ASSERT_TRUE(answers) << "the first instance listens";
    QThread::msleep(200);
  }
  // Waits until `p` says on its error output that the vault did not open:
  // it has given up the instance name by then and waits in its error box.
  static ::testing::AssertionResult waitForVaultFailure(QProcess &p) {
    const QByteArray said = "quorv: the vault could not be opened";
    QByteArray output;
    QDeadlineTimer bound(60000);
    while (!output.contains(said) && !bound.hasExpired() && p.state() == QProcess::Running) {
      p.waitForReadyRead(1000);
      output += p.readAllStandardError();
    }
    output += p.readAllStandardError();
    if (output.contains(said))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the process never said its vault failed; it said: " << output.toStdString();
  }
  int runSecond(const QStringList &args = {}) {
    QProcess second;
    second.setProcessEnvironment(env_);
    second.start(QUORV_EXE, args);
    EXPECT_TRUE(second.waitForFinished(15000));
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
  }

  QTemporaryDir home_;
  QByteArray runtimeBefore_;
  QProcessEnvironment env_;
  QProcess first_;
};

} // namespace

TEST_F(StartupTest, SecondStartHandsOverAndEndsWithZero) {
  startFirst();
  QFile::remove(dbPath());
  EXPECT_EQ(runSecond({"--some", "argument"}), 0);
  EXPECT_FALSE(QFile::exists(dbPath())) << "the second instance never opens the vault";
  EXPECT_EQ(first_.state(), QProcess::Running);
}

TEST_F(StartupTest, MessagesThatAreNotAListAreIgnored) {
  startFirst();
  for (QByteArray junk :
       {QByteArray("{\"a\":1}"), QByteArray("not json"), QByteArray(200000, '['), QByteArray()}) {
    QLocalSocket s;
    s.connectToServer(SingleInstance::socketPath("quorv_single_instance_mutex"));
    ASSERT_TRUE(s.waitForConnected(3000));
    s.write(junk);
    s.waitForBytesWritten(3000);
    s.disconnectFromServer();
  }
  // A later start handed over after the junk: the first has read it all by
  // then, and still answers.
  EXPECT_EQ(runSecond(), 0);
  EXPECT_EQ(first_.state(), QProcess::Running);
}

TEST_F(StartupTest, LeftoverSocketOfACrashedInstanceDoesNotBlockTheNextStart) {
  startFirst();
  first_.kill(); // no clean-up: its socket file stays behind
  first_.waitForFinished(5000);
  startFirst();
  EXPECT_EQ(first_.state(), QProcess::Running) << "the new start became the first instance";
  EXPECT_EQ(runSecond(), 0);
}

TEST_F(StartupTest, AnUnreadableVaultIsReportedAndTheProcessEnds) {
  QDir().mkpath(home_.path() + "/data/quorv");
  QFile f(dbPath());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(4096, 'x'));
  f.close();
  QProcess p;
  p.setProcessEnvironment(env_);
  p.setReadChannel(QProcess::StandardError);
  p.start(QUORV_EXE, {});
  ASSERT_TRUE(p.waitForStarted(10000));
  // The error box is modal; with no one to close it the process keeps
  // waiting, but it must have given up the instance name.
  ASSERT_TRUE(waitForVaultFailure(p));
  QLocalSocket s;
  s.connectToServer(SingleInstance::socketPath("quorv_single_instance_mutex"));
  EXPECT_FALSE(s.waitForConnected(1000));
  p.kill();
  p.waitForFinished(5000);
  QFile check(dbPath());
  ASSERT_TRUE(check.open(QIODevice::ReadOnly));
  EXPECT_EQ(check.readAll(), QByteArray(4096, 'x'));
}

TEST_F(StartupTest, TheSocketLivesInTheUsersRuntimeFolder) {
  startFirst();
  const QString path = home_.path() + "/runtime/quorv_single_instance_mutex";
  EXPECT_EQ(SingleInstance::socketPath("quorv_single_instance_mutex"), path);
  EXPECT_TRUE(QFileInfo(path).exists());
  EXPECT_FALSE(QFile::exists(QDir::tempPath() + "/quorv_single_instance_mutex"))
      << "never in the shared /tmp";
}

// A start that cannot hand over (here: another runtime folder) and cannot
// get the vault's lock reports it and never opens the vault.
TEST_F(StartupTest, AStartThatCannotGetTheVaultsLockNeverOpensIt) {
  startFirst();
  // Held by the first process; the second finds it and must leave it as it is.
  auto contents = [this] {
    QFile f(dbPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  const QByteArray before = contents();
  ASSERT_FALSE(before.isEmpty());
  QProcessEnvironment env = env_;
  QDir(home_.path()).mkpath("runtime2");
  QFile::setPermissions(home_.path() + "/runtime2", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  env.insert("XDG_RUNTIME_DIR", home_.path() + "/runtime2");
  QProcess second;
  second.setProcessEnvironment(env);
  second.setReadChannel(QProcess::StandardError);
  second.start(QUORV_EXE, {});
  ASSERT_TRUE(second.waitForStarted(10000));
  ASSERT_TRUE(waitForVaultFailure(second)); // it waits in its error box
  EXPECT_EQ(contents(), before) << "the second process never opened the vault";
  second.kill();
  second.waitForFinished(5000);
  EXPECT_EQ(first_.state(), QProcess::Running);
}
