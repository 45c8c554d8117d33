#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;
class QTimer;

// One running instance per user. A later start hands its (always empty)
// argument list to the first as the JSON text "[]" and ends.
// The name is a socket in the user's runtime folder (an absolute path is
// taken as it is); only processes of the same user are heard.
class SingleInstance : public QObject {
  Q_OBJECT
public:
  // Connections talked to at once; more are closed at once.
  static constexpr int kMaxConnections = 8;
  // Where the socket of `name` lives.
  static QString socketPath(const QString &name);

  explicit SingleInstance(QString name, QObject *parent = nullptr);
  ~SingleInstance() override;

  // True when another instance answered and got the message: this process
  // should end. Otherwise this process listens from now on.
  bool handOverToRunningInstance(const QStringList &arguments = {});
  bool isListening() const;
  void stopListening();

signals:
  // A later start asked to be shown.
  void activated(const QStringList &arguments);

private:
  void onNewConnection();
  void listen();
  QString path_;
  QLocalServer *server_ = nullptr;
  QTimer *relisten_ = nullptr;
  int live_ = 0;
};
