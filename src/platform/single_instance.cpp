#include "platform/single_instance.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

namespace {
constexpr int kMaxMessage = 64 * 1024; // an argument list, never more
constexpr int kConnectTimeoutMs = 1000;
} // namespace

SingleInstance::SingleInstance(QString name, QObject *parent) : QObject(parent), name_(std::move(name)) {}

SingleInstance::~SingleInstance() {
  stopListening();
}

bool SingleInstance::handOverToRunningInstance(const QStringList &arguments) {
  {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (socket.waitForConnected(kConnectTimeoutMs)) {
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
  // Nobody answered: whatever name is left is from an instance that crashed.
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
  if (!server_->listen(name_)) {
    QLocalServer::removeServer(name_);
    if (!server_->listen(name_)) {
      // Runs on without a listener; later starts still end after writing.
      delete server_;
      server_ = nullptr;
    }
  }
  return false;
}

bool SingleInstance::isListening() const {
  return server_ && server_->isListening();
}

void SingleInstance::stopListening() {
  if (server_) {
    server_->close();
    delete server_;
    server_ = nullptr;
  }
}

void SingleInstance::onNewConnection() {
  while (QLocalSocket *socket = server_->nextPendingConnection()) {
    auto *buffer = new QByteArray;
    auto finish = [this, socket, buffer] {
      QJsonParseError error{};
      QJsonDocument doc = QJsonDocument::fromJson(*buffer, &error);
      delete buffer;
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
    QTimer::singleShot(5000, socket, [socket] { socket->abort(); });
  }
}
