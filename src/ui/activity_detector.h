#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

// Reports activity over the page stack (and the dialogs, menus and popups
// opened above it) to AppLockService: pointer presses, moves with a button
// held, key presses and the wheel, at most one report per 500 ms. Typing
// keeps the lock away as a pointer does: a user writing a long note is at the
// keyboard. Hovering and button releases do not count.
class ActivityDetector : public QObject {
  Q_OBJECT
public:
  // Milliseconds of a steady clock.
  using Clock = std::function<qint64()>;
  static constexpr qint64 kThrottleMs = 500;

  // Arms the lock (AppLockService::initialize) and starts listening.
  explicit ActivityDetector(QWidget *child, Clock clock = {}, QObject *parent = nullptr);
  ~ActivityDetector() override;

  QWidget *child() const { return child_; }
  // The root view was rebuilt with a new configuration: re-arm the lock.
  void rebuilt();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  bool isOverChild(QObject *target) const;
  void onActivity();

  QPointer<QWidget> child_;
  Clock clock_;
  std::optional<qint64> lastActivity_;
};
