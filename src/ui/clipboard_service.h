#pragma once

#include "core/session/app_lock_service.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

// Copies that clear themselves: the text is taken off the clipboard 30 s
// after the newest copy, or when the program quits, provided the clipboard
// still holds it. Secrets go on the clipboard marked so that clipboard
// managers keep no history of them.
class ClipboardService : public QObject {
  Q_OBJECT
public:
  static constexpr int kClearAfterMs = 30'000;
  // The MIME entry that tells clipboard managers to keep no copy.
  static constexpr const char *kPasswordHintMime = "x-kde-passwordManagerHint";

  static ClipboardService &instance();

  // Puts `text` on the clipboard, shows `message` while `context` is still
  // there, and arms the clear (a pending one is cancelled first).
  void copyWithAutoClear(const QString &text, QWidget *context, const QString &message, int messageMs = 2000);

  // What the pending clear will take off the clipboard; none after a clear.
  const std::optional<QString> &lastCopied() const { return lastCopied_; }
  bool isClearPending() const { return timer_ && timer_->isActive(); }

  // Takes the last copy off the clipboard if it still holds it (at quit).
  void clearIfStillHeld();

  // Replaces the timer (tests hand in one they drive by hand).
  void setTimer(std::unique_ptr<OneShotTimer> timer);

private:
  ClipboardService();
  void clearClipboard();

  std::unique_ptr<OneShotTimer> timer_;
  std::optional<QString> lastCopied_;
};
