/*
 * Puts secrets on the clipboard and takes them off again after a delay or at quit.
 * copyWithAutoClear cancels any pending clear, places the text marked with the password hint,
 * records it in lastCopied_ and starts the one-shot timer. Both the timer's callback and
 * clearIfStillHeld end in clearClipboard, which empties the clipboard only while it still holds
 * that recorded text. The single instance is never deleted, so the timer's callback that captures
 * `this` cannot outlive it.
 */
#include "ui/clipboard_service.h"

#include "ui/snack_bar.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QMimeData>

ClipboardService &ClipboardService::instance() {
  // Allocated once and never freed, so the aboutToQuit connection and the timer's captured `this`
  // stay valid until the process ends.
  static ClipboardService *service = new ClipboardService; // lives for the whole run
  return *service;
}

ClipboardService::ClipboardService() : timer_(makeQtOneShotTimer()) {
  // A secret must not outlive the program on the clipboard.
  if (auto *app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, &ClipboardService::clearIfStillHeld);
}

void ClipboardService::setTimer(std::unique_ptr<OneShotTimer> timer) {
  if (timer_)
    timer_->cancel();
  // A null timer falls back to a fresh Qt timer, so timer_ is never left empty.
  timer_ = timer ? std::move(timer) : makeQtOneShotTimer();
}

void ClipboardService::copyWithAutoClear(const QString &text, QWidget *context, const QString &message,
                                         int messageMs) {
  // Only the newest copy gets a clear: an earlier armed clear is dropped here and the 30 s start
  // over.
  timer_->cancel();
  QPointer<QWidget> page(context);
  auto *mime = new QMimeData;
  mime->setText(text);
  mime->setData(kPasswordHintMime, "secret");
  QGuiApplication::clipboard()->setMimeData(mime);
  lastCopied_ = text;
  if (page)
    SnackBar::show(message, messageMs);
  // Everything is set before the timer starts, so the callback always finds lastCopied_ filled.
  timer_->start(std::chrono::milliseconds(kClearAfterMs), [this] { clearClipboard(); });
}

void ClipboardService::clearIfStillHeld() {
  if (timer_)
    timer_->cancel();
  clearClipboard();
}

void ClipboardService::clearClipboard() {
  // Nothing was copied, or the last copy was already cleared.
  if (!lastCopied_)
    return;
  try {
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Whatever was copied since (by the user or another program) stays.
    if (clipboard->text() == *lastCopied_) {
      // lastCopied_ is reset only here; when the clipboard holds other text, it stays as it was.
      clipboard->setText(QString());
      lastCopied_.reset();
    }
  } catch (const std::exception &e) {
    qDebug().noquote() << "Error al limpiar portapapeles: " + QString::fromUtf8(e.what());
  }
}
