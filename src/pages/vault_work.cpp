#include "pages/vault_work.h"

#include "core/platform/app_thread_calls.h"
#include "core/providers/vault_service.h"
#include "core/session/app_lock_service.h"
#include "ui/lock_key.h"
#include "widgets/app_dialog.h"
#include "widgets/circular_progress.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace VaultWork {

namespace {

int runningCount = 0;
std::atomic<int> stops{0};

// Short work shows nothing; longer work shows the spinner over a veil.
constexpr int kSpinnerDelayMs = 150;

// Over the whole window while a work runs: every key and click ends here, so
// no page can reach the vault meanwhile; the pages under it keep painting.
class BusyLayer : public QWidget {
public:
  BusyLayer(QWidget *window, QWidget *page)
      : QWidget(window), page_(page), previousFocus_(QApplication::focusWidget()) {
    setObjectName("vaultWorkLayer");
    setFocusPolicy(Qt::StrongFocus);
    spinner_ = new CircularProgress(this);
    spinner_->hide();
    window->installEventFilter(this);
    // Keys go to the focused widget, which a page may take back meanwhile:
    // they are held back for the whole window, shortcuts included.
    qApp->installEventFilter(this);
    setGeometry(window->rect());
    place();
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
    QTimer::singleShot(kSpinnerDelayMs, this, [this] {
      // A dialog that shows its own progress (sync) keeps it in view.
      if (!AppDialog::openDialogs(parentWidget()).isEmpty())
        return;
      veiled_ = true;
      spinner_->show();
      update();
    });
  }
  ~BusyLayer() override {
    // The keyboard goes back where it was; when that is gone or hidden now
    // (a drawer closed, a row removed), to the page's first control, so that
    // it never stays behind something or on nothing.
    if (usable(previousFocus_))
      previousFocus_->setFocus(Qt::OtherFocusReason);
    else if (QWidget *first = firstControl())
      first->setFocus(Qt::OtherFocusReason);
  }

protected:
  static bool isInput(QEvent::Type type) {
    switch (type) {
    case QEvent::ShortcutOverride: // taken, so no shortcut of the pages fires
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
      return true;
    default:
      return false;
    }
  }
  bool event(QEvent *e) override {
    if (isInput(e->type())) {
      e->accept();
      return true;
    }
    return QWidget::event(e);
  }
  bool focusNextPrevChild(bool) override { return false; }
  bool eventFilter(QObject *watched, QEvent *e) override {
    if (watched == parentWidget() && e->type() == QEvent::Resize) {
      setGeometry(parentWidget()->rect());
      place();
    }
    if (isInput(e->type()) && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == parentWidget()) {
      // Only the lock key is heard: the lock then waits for the work.
      LockKey::hear(e);
      e->accept();
      return true;
    }
    return false;
  }
  void paintEvent(QPaintEvent *) override {
    if (!veiled_)
      return;
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 40));
  }

private:
  bool usable(const QWidget *w) const {
    return w && w != this && w->window() == parentWidget() && w->isVisible() && w->isEnabled();
  }
  // The first control of the page in Tab order, if the page is still shown
  // (another page opened meanwhile keeps its own focus).
  QWidget *firstControl() const {
    if (!page_ || !page_->isVisible())
      return nullptr;
    for (QWidget *w = page_->nextInFocusChain(); w && w != page_; w = w->nextInFocusChain()) {
      if (page_->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && usable(w))
        return w;
    }
    return nullptr;
  }
  void place() {
    const QSize s = spinner_->sizeHint();
    spinner_->setGeometry((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
  }
  CircularProgress *spinner_;
  QPointer<QWidget> page_;
  QPointer<QWidget> previousFocus_;
  bool veiled_ = false;
};

// The lock's action while a work runs: the lock is noted and the work told
// to change nothing, unless it is one the lock lets end; the gate runs the
// real action once the work has ended.
struct DeferredLock {
  detail::Gate *gate;
  std::shared_ptr<detail::Shared> shared;
  std::function<void()> original;
  std::shared_ptr<bool> came;
  bool letEnd;
  void operator()() const {
    if (!letEnd) {
      shared->stop.store(true);
      ++stops;
    }
    *came = true;
  }
};

} // namespace

bool running() {
  return runningCount > 0;
}

int stopsRequested() {
  return stops.load();
}

namespace detail {

Gate::Gate(QWidget *page, bool letEnd) : shared_(std::make_shared<Shared>()), page_(page) {
  ++runningCount;
  if (page && page->window())
    layer_ = new BusyLayer(page->window(), page);
  VaultService::refuseCommitsWhen(&shared_->stop);
  try {
    // Opened here, on the UI thread, if it is not yet: the work finds it open.
    VaultService::open();
  } catch (const std::exception &) {
    // The work meets the same failure and reports it.
  }
  AppLockService &lock = AppLockService::instance();
  lock.onLock = DeferredLock{this, shared_, lock.onLock, std::make_shared<bool>(false), letEnd};
  if (page)
    connect(page, &QObject::destroyed, this, [this] { stopAndWait(); });
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { stopAndWait(); });
}

Gate::~Gate() {
  close();
}

void Gate::stopAndWait() {
  // The page is going (or the process): nothing it started may go on
  // touching the vault behind whatever comes next.
  shared_->stop.store(true);
  ++stops;
  // The work may be waiting for a call only this thread can make.
  std::unique_lock lock(shared_->mutex);
  while (!shared_->ended.wait_for(lock, std::chrono::milliseconds(5), [this] { return shared_->finished; })) {
    lock.unlock();
    AppThreadCalls::runWaiting();
    lock.lock();
  }
}

bool Gate::close() {
  if (closed_)
    return shared_->stop.load();
  closed_ = true;
  --runningCount;
  VaultService::refuseCommitsWhen(nullptr);
  delete layer_.data();
  bool lockCame = false;
  std::function<void()> original;
  AppLockService &lock = AppLockService::instance();
  // Given back only if still ours: the root view may have gone meanwhile.
  if (auto *deferred = lock.onLock.target<DeferredLock>(); deferred && deferred->gate == this) {
    lockCame = *deferred->came;
    original = deferred->original;
    lock.onLock = original;
  }
  lockCame_ = lockCame;
  if (lockCame && original)
    original();
  return shared_->stop.load();
}

} // namespace detail

} // namespace VaultWork
