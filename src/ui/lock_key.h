#pragma once

#include <QObject>
#include <functional>

class QEvent;

// Ctrl+L, heard by the whole application whatever holds the keyboard: a
// page, a prompt or a file dialog with its own event loop, a popup menu, and
// the busy layer of a long work, which holds every other key back.
class LockKey : public QObject {
public:
  // Listens on the application until it is destroyed. `press` runs at each
  // press of the key and says whether it took it; a key not taken goes on
  // to the focused widget.
  LockKey(QObject *parent, std::function<bool()> press);
  ~LockKey() override;

  // Whether `event` is the key's press or its shortcut override.
  static bool matches(const QEvent *event);
  // For a filter that holds every key back and so comes before this one:
  // hands the key to the listener. True when `event` was the key.
  static bool hear(QEvent *event);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  bool take(QEvent *event);
  std::function<bool()> press_;
};
