/*
 * Tests the single-instance guard built on a local socket. The first start listens under a name,
 * and a later start hands its list over and reports success. The listener then emits activated
 * with that list. Raw AF_UNIX sockets and forked children check where the socket lives, recovery
 * from a connection flood and from a closed server, and a plain file under the name. A root-only
 * test checks that a listener owned by another user is neither handed to nor heard.
 */
#include "app/main_app.h"
#include "platform/single_instance.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(SingleInstance, LaterStartHandsOverAnEmptyListAndTheWindowComesBack) {
  const QString name = "quorv_test_instance";
  SingleInstance first(name);
  // With no listener to answer, the handover fails and the same object becomes the listener.
  ASSERT_FALSE(first.handOverToRunningInstance()) << "nobody runs yet";
  ASSERT_TRUE(first.isListening());

  QWidget window;
  prepareMainWindow(window);
  QObject::connect(&first, &SingleInstance::activated, &window, [&] { activateWindow(window); });
  window.hide(); // as when it sits in the tray

  QSignalSpy spy(&first, &SingleInstance::activated);
  SingleInstance second(name);
  EXPECT_TRUE(second.handOverToRunningInstance());
  EXPECT_FALSE(second.isListening());
  // The handover arrives through this process's event loop, so the spy must wait; its single
  // argument is the handed-over list, empty here.
  ASSERT_TRUE(spy.wait(kEventBoundMs));
  EXPECT_EQ(spy.first().first().toStringList(), QStringList());
  EXPECT_TRUE(window.isVisible());
}

TEST(MainWindow, FixedSizeWithoutMaximise) {
  QWidget window;
  prepareMainWindow(window);
  EXPECT_EQ(window.windowTitle(), "quorv");
  EXPECT_EQ(window.minimumSize(), QSize(400, 800));
  EXPECT_EQ(window.maximumSize(), QSize(400, 800));
  EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
  window.resize(800, 1000);
  EXPECT_EQ(window.size(), QSize(400, 800));
}

// ---- the socket against other users and floods -----------------------------

namespace {

// A connected AF_UNIX stream socket to `path`, or -1.
int connectTo(const QString &path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const QByteArray p = QFile::encodeName(path);
  // Copies at most sun_path's size minus one, so the zero-initialised last byte keeps even an
  // overlong path terminated.
  std::memcpy(addr.sun_path, p.constData(), std::min<size_t>(p.size(), sizeof addr.sun_path - 1));
  if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Runs `work` in a child process and gives its exit code, keeping this
// process's event loop running meanwhile (the listener lives on it).
template <class F> int inChild(F work) {
  const pid_t pid = ::fork();
  if (pid == 0)
    ::_exit(work());
  int status = 0;
  // Polls with WNOHANG inside qWaitFor, so the parent's listener keeps running while the child
  // works, for up to 20 s.
  EXPECT_TRUE(QTest::qWaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 20000));
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

constexpr uid_t kNobody = 65534;

} // namespace

TEST(SingleInstance, ThePlainNameLivesInTheRuntimeFolder) {
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  EXPECT_EQ(SingleInstance::socketPath("quorv_single_instance_mutex"),
            runtime + "/quorv_single_instance_mutex");
  // The runtime folder must come from XDG_RUNTIME_DIR, so the socket sits in a per-user directory.
  EXPECT_EQ(runtime, QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR")))
      << "the user's own, not the shared /tmp";
}

TEST(SingleInstance, AFloodOfConnectionsLeavesTheListenerWorking) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/instance";
  SingleInstance first(path);
  ASSERT_FALSE(first.handOverToRunningInstance());

  // Few descriptors to spare, as on a busy desktop: a listener that kept
  // every connection would run out and stop.
  rlimit old{};
  ::getrlimit(RLIMIT_NOFILE, &old);
  // Finds the highest descriptor now open; for example, highest 40 gives a soft limit of 104,
  // leaving about 64 descriptors to spare.
  int highest = 0;
  for (const QFileInfo &fd : QDir("/proc/self/fd").entryInfoList(QDir::Files | QDir::System))
    highest = std::max(highest, fd.fileName().toInt());
  rlimit tight = old;
  tight.rlim_cur = static_cast<rlim_t>(highest + 64);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  const int connected = inChild([&] {
    // The forked child inherits the tight limit, so it restores the old one before opening its
    // sockets.
    rlimit mine = old;
    ::setrlimit(RLIMIT_NOFILE, &mine);
    int n = 0;
    for (int i = 0; i < 1100; ++i)
      n += connectTo(path) >= 0; // kept open until the child ends
    // Exit code 0 only when all 1,100 connects succeeded; any failure gives 1.
    return n == 1100 ? 0 : 1;
  });
  ::setrlimit(RLIMIT_NOFILE, &old);
  EXPECT_EQ(connected, 0) << "all 1,100 connections were taken";

  QSignalSpy spy(&first, &SingleInstance::activated);
  // Lets the event loop handle what the child left behind before the listener is checked.
  QTest::qWait(100);
  EXPECT_TRUE(first.isListening());
  SingleInstance later(path);
  EXPECT_TRUE(later.handOverToRunningInstance());
  EXPECT_TRUE(spy.wait(kEventBoundMs)) << "a later start still gets through";
}

TEST(SingleInstance, AListenerThatStoppedListensAgain) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/instance";
  SingleInstance first(path);
  ASSERT_FALSE(first.handOverToRunningInstance());
  // Closes the guard's internal server directly; the guard must notice and listen again within
  // kEventBoundMs.
  first.findChild<QLocalServer *>()->close(); // as Qt does after a failed accept
  EXPECT_TRUE(QTest::qWaitFor([&] { return first.isListening(); }, kEventBoundMs));
  QSignalSpy spy(&first, &SingleInstance::activated);
  SingleInstance later(path);
  EXPECT_TRUE(later.handOverToRunningInstance());
  EXPECT_TRUE(spy.wait(kEventBoundMs));
}

TEST(SingleInstance, OnlyTheSameUserIsHeardOrHandedTo) {
  if (::getuid() != 0)
    GTEST_SKIP() << "needs root to act as another user";
  // Created under /tmp and opened to everyone with 0777 below, so the other user can bind and
  // connect inside it.
  QTemporaryDir dir("/tmp/quorv-users-XXXXXX"); // a folder the other user can reach
  ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
  const QString path = dir.path() + "/instance";

  // Another user's listener under the name is no instance of ours.
  int ready[2];
  // The parent blocks on this pipe until the squatter's socket is bound and listening.
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t squatter = ::fork();
  if (squatter == 0) {
    // Exit code 2 marks a failed switch to the other user; the socket is then bound, made
    // world-writable and listened on as that user.
    if (::setuid(kNobody) != 0)
      ::_exit(2);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, QFile::encodeName(path).constData(), sizeof addr.sun_path - 1);
    ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::chmod(addr.sun_path, 0777);
    ::listen(fd, 16);
    (void)!::write(ready[1], "r", 1);
    ::sleep(30);
    ::_exit(0);
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  SingleInstance first(path);
  EXPECT_FALSE(first.handOverToRunningInstance()) << "nothing is handed to another user's listener";
  EXPECT_TRUE(first.isListening()) << "its name is taken over";
  ::kill(squatter, SIGKILL);
  ::waitpid(squatter, nullptr, 0);

  // Another user's start is not heard.
  ::chmod(QFile::encodeName(path).constData(), 0777);
  QSignalSpy spy(&first, &SingleInstance::activated);
  // As the other user, the child connects and writes an empty list; 2 and 3 mark a failed setuid
  // or connect.
  const int wrote = inChild([&] {
    if (::setuid(kNobody) != 0)
      return 2;
    const int fd = connectTo(path);
    if (fd < 0)
      return 3;
    (void)!::write(fd, "[]", 2);
    ::close(fd);
    return 0;
  });
  EXPECT_EQ(wrote, 0) << "the other user reached the socket";
  // A same-user start after the other user's write; its activation must be the only one recorded.
  SingleInstance same(path);
  EXPECT_TRUE(same.handOverToRunningInstance());
  EXPECT_TRUE(spy.wait(kEventBoundMs)) << "this user's start is";
  // The other user's came first, and was not heard.
  EXPECT_EQ(spy.count(), 1);
}

TEST(SingleInstance, APlainFileUnderTheNameDoesNotBreakTheGuard) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/instance";
  // A regular file sits at the socket path before the guard is constructed.
  QFile plain(path);
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  SingleInstance first(path);
  EXPECT_FALSE(first.handOverToRunningInstance());
  EXPECT_TRUE(first.isListening());
  SingleInstance later(path);
  EXPECT_TRUE(later.handOverToRunningInstance());
}
