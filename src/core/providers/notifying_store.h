#pragma once

#include <QObject>

// The listener side of every store: screens connect to changed() and rebuild.
// A plain QObject so the templated entry stores can share one signal.
class NotifyingStore : public QObject {
  Q_OBJECT
public:
  explicit NotifyingStore(QObject *parent = nullptr) : QObject(parent) {}

signals:
  void changed();

protected:
  void notifyListeners() { emit changed(); }
};
