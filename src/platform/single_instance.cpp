#include "platform/single_instance.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr int kMaxMessage = 64 * 1024; // an argument list, never more
constexpr int kConnectTimeoutMs = 1000;
constexpr int kPeerTimeoutMs = 5000;
constexpr int kRelistenMs = 1000;

// Whether the process at the other end of a connected local socket runs
// under this user.
bool peerIsThisUser(qintptr descriptor) {
  struct ucred cred {};
  socklen_t size = sizeof cred;
  if (descriptor < 0 ||
      ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0)
    return false;
  return cred.uid == ::getuid();
}
} // namespace

QString SingleInstance::socketPath(const QString &name) {
  if (QDir::isAbsolutePath(name))
    return name;
  // The user's own runtime folder ($XDG_RUNTIME_DIR, else a private folder
  // Qt makes with mode 0700), never the shared /tmp where anyone can take
  // the name first.
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty())
    dir = QDir::homePath();
  return QDir(dir).filePath(name);
}

SingleInstance::SingleInstance(QString name, QObject *parent)
    : QObject(parent), path_(socketPath(name)), relisten_(new QTimer(this)) {
  relisten_->setInterval(kRelistenMs);
  connect(relisten_, &QTimer::timeout, this, [this] {
    // A failed accept (say, out of descriptors) closes the server for good
    // inside Qt, without a signal: listen again.
    if (server_ && !server_->isListening())
      listen();
  });
}

SingleInstance::~SingleInstance() {
  stopListening();
}

bool SingleInstance::handOverToRunningInstance(const QStringList &arguments) {
  {
    QLocalSocket socket;
    socket.connectToServer(path_);
    // Only a process of this user gets the start: anyone else's listener
    // under the name is not an instance of ours.
    if (socket.waitForConnected(kConnectTimeoutMs) && peerIsThisUser(socket.socketDescriptor())) {
      QJsonArray list;
      for (const auto &a : arguments)
        list.append(a);
      socket.write(QJsonDocument(list).toJson(QJsonDocument::Compact));
      socket.waitForBytesWritten(kConnectTimeoutMs);
      socket.disconnectFromServer();
      if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kConnectTimeoutMs);
      return true;
    }
  }
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
  listen();
  relisten_->start();
  return false;
}

void SingleInstance::listen() {
  if (server_->isListening())
    return;
  if (!server_->listen(path_)) {
    // Nobody answered: whatever is left under the name (a socket of an
    // instance that crashed, or a plain file) is in the way.
    QLocalServer::removeServer(path_);
    server_->listen(path_); // on failure the timer tries again
  }
}

bool SingleInstance::isListening() const {
  return server_ && server_->isListening();
}

void SingleInstance::stopListening() {
  relisten_->stop();
  if (server_) {
    server_->close();
    delete server_;
    server_ = nullptr;
  }
}

void SingleInstance::onNewConnection() {
  while (QLocalSocket *socket = server_->nextPendingConnection()) {
    // Only a few talk at once, and only this user's: a flood of connections
    // must not use up the descriptors that the listener needs.
    if (live_ >= kMaxConnections || !peerIsThisUser(socket->socketDescriptor())) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    ++live_;
    auto *buffer = new QByteArray;
    connect(socket, &QObject::destroyed, this, [this, buffer] {
      --live_;
      delete buffer;
    });
    auto finish = [this, socket, buffer] {
      QJsonParseError error{};
      QJsonDocument doc = QJsonDocument::fromJson(*buffer, &error);
      socket->deleteLater();
      if (error.error != QJsonParseError::NoError || !doc.isArray())
        return; // not ours: ignored
      QStringList items;
      for (const auto &v : doc.array())
        items << v.toVariant().toString();
      emit activated(items);
    };
    connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
      QByteArray chunk = socket->read(kMaxMessage + 1 - buffer->size());
      buffer->append(chunk);
      if (buffer->size() > kMaxMessage)
        socket->abort();
    });
    connect(socket, &QLocalSocket::disconnected, this, finish, Qt::SingleShotConnection);
    // A peer that never hangs up is dropped.
    QTimer::singleShot(kPeerTimeoutMs, socket, [socket] {
      socket->abort();
      socket->deleteLater();
    });
  }
}
