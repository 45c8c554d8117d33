#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;

// One running instance per user. A later start hands its (always empty)
// argument list to the first as the JSON text "[]" and ends.
// On Windows the name becomes the pipe "\\.\pipe\<name>".
class SingleInstance : public QObject {
  Q_OBJECT
public:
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
  QString name_;
  QLocalServer *server_ = nullptr;
};
