#pragma once

#include "pages/password_biometric_dialog.h"
#include "pages/sync_options_page.h"
#include "pages/sync_receive_modal.h"
#include "support/wait_until.h"
#include "widgets/app_dialog.h"
#include "widgets/sync_status_message.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) {
  *os << '"' << s.toStdString() << '"';
}

// Drives the sync dialogs as a user would.
namespace sync_driver {

template <class D> D *waitForDialog(int ms = kEventBoundMs) {
  D *found = nullptr;
  (void)QTest::qWaitFor(
      [&] {
        for (AppDialog *d : AppDialog::openDialogs())
          if (auto *t = qobject_cast<D *>(d))
            found = t;
        return found != nullptr;
      },
      ms);
  return found;
}

// Types the password into the open prompt and submits it; false when no
// prompt came.
inline bool typePassword(const QString &password) {
  auto *prompt = waitForDialog<PasswordBiometricDialog>();
  if (!prompt)
    return false;
  prompt->passwordField()->setText(password);
  prompt->acceptButton()->click();
  return true;
}

// Sends through `page` with `password`, until the dialog settles.
inline SyncSendModal *send(SyncOptionsPage *page, const QString &password) {
  SyncSendModal *modal = page->showSendModal();
  if (!typePassword(password))
    return modal;
  (void)QTest::qWaitFor(
      [&] { return !modal->isLoading() && (modal->errorMessage() || modal->downloadUrl()); }, 10000);
  return modal;
}

// Presses the receive dialog's button with `code`; waits until the download
// is over (the warning or the prompt may then be open).
inline void startReceive(SyncReceiveModal *modal, const QString &code) {
  modal->codeField()->setText(code);
  modal->downloadButton()->click();
  (void)QTest::qWaitFor([&] { return !modal->isDownloading(); }, 10000);
}

inline void waitImported(SyncReceiveModal *modal) {
  QPointer<SyncReceiveModal> m(modal);
  (void)QTest::qWaitFor([&] { return !m || m->isClosed() || !m->isImporting(); }, 10000);
}

// Keeps every thread of Qt's global pool busy while it lives, so work handed
// to the pool waits, and the UI goes on, until open() lets it run. Qt's
// raster painting splits large fills over the same pool and waits for them:
// the window's updates stay off meanwhile, so nothing paints.
class PoolGate {
public:
  explicit PoolGate(QWidget *window)
      : window_(window), threads_(QThreadPool::globalInstance()->maxThreadCount()) {
    window_->setUpdatesEnabled(false);
    for (int i = 0; i < threads_; ++i)
      QThreadPool::globalInstance()->start([this] { gate_.acquire(); });
  }
  ~PoolGate() { open(); }
  // Lets the waiting work run and waits until it has; what it hands back to
  // the UI thread is then posted, not yet delivered.
  void open() {
    if (opened_)
      return;
    opened_ = true;
    gate_.release(threads_);
    QThreadPool::globalInstance()->waitForDone();
    if (window_)
      window_->setUpdatesEnabled(true);
  }
  PoolGate(const PoolGate &) = delete;
  PoolGate &operator=(const PoolGate &) = delete;

private:
  QPointer<QWidget> window_;
  int threads_;
  QSemaphore gate_;
  bool opened_ = false;
};

} // namespace sync_driver
