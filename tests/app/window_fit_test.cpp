// The main window under a real X server with a window manager: the frame it
// adds is counted, so the framed window lies inside the available area.
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QRect rectFrom(const QByteArray &line) {
  const QList<QByteArray> v = line.trimmed().split(' ');
  if (v.size() != 4)
    return {};
  return QRect(v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt());
}

class XSession : public ::testing::Test {
protected:
  void TearDown() override {
    for (QProcess *p : {&wm_, &server_}) {
      if (p->state() != QProcess::NotRunning) {
        p->terminate();
        if (!p->waitForFinished(5000)) {
          p->kill();
          p->waitForFinished(5000);
        }
      }
    }
  }
  // Starts an X server of the given size and a window manager on it; the
  // display's name, or empty when either is not installed.
  QString start(const QSize &screen) {
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    const QString openbox = QStandardPaths::findExecutable("openbox");
    if (xvfb.isEmpty() || openbox.isEmpty())
      return {};
    // The server names its display on stdout once it accepts clients.
    server_.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0",
                         QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height())});
    if (!server_.waitForStarted(10000))
      return {};
    (void)QTest::qWaitFor([&] { return server_.canReadLine() || server_.state() == QProcess::NotRunning; },
                          15000);
    const QByteArray number = server_.readLine().trimmed();
    if (number.isEmpty())
      return {};
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert("DISPLAY", ":" + QString::fromLatin1(number));
    env_.insert("HOME", home_.path());
    env_.insert("XDG_CONFIG_HOME", home_.path() + "/config");
    env_.insert("QT_QPA_PLATFORM", "xcb");
    wm_.setProcessEnvironment(env_);
    wm_.setProcessChannelMode(QProcess::MergedChannels);
    wm_.start(openbox, {});
    if (!wm_.waitForStarted(10000))
      return {};
    // It says something once it has read its configuration.
    (void)wm_.waitForReadyRead(5000);
    return env_.value("DISPLAY");
  }

  QTemporaryDir home_;
  QProcess server_, wm_;
  QProcessEnvironment env_;
};

} // namespace

TEST_F(XSession, OnA1366x768ScreenTheFramedWindowLiesInsideTheAvailableArea) {
  if (start(QSize(1366, 768)).isEmpty())
    GTEST_SKIP() << "needs Xvfb and openbox";
  QProcess child;
  child.setProcessEnvironment(env_);
  child.start(QUORV_WINDOW_FIT_CHILD, {});
  ASSERT_TRUE(child.waitForFinished(30000));
  ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
  const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
  ASSERT_EQ(lines.size(), 3);
  const QRect frame = rectFrom(lines[0]), available = rectFrom(lines[1]), inner = rectFrom(lines[2]);
  ASSERT_TRUE(frame.isValid() && available.isValid() && inner.isValid());
  EXPECT_GT(frame.height(), inner.height()) << "the window manager framed the window";
  EXPECT_TRUE(available.contains(frame))
      << "frame " << lines[0].toStdString() << " in " << lines[1].toStdString();
  EXPECT_EQ(inner.width(), 400);
  // Short screen: the whole available height, frame included.
  EXPECT_EQ(frame.height(), available.height());
}
