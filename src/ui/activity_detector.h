#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

// Reports pointer activity over the page stack (and the dialogs, menus and
// popups opened above it) to AppLockService: presses, and moves with a
// button held, at most one report per 500 ms. Hovering, the wheel, button
// releases and typing do not count.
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
