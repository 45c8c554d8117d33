/*
 * Keeps a stack of page widgets in a QStackedWidget and animates each change over an overlay that
 * paints snapshots. Pushes, replacements and pops change the stack at once. Snapshots of the page
 * below and of the moving page are grabbed, and animate drives the overlay's t with a
 * QVariantAnimation. finishTransition ends a running transition before the next change. Removed
 * pages leave the stack and are deleted later, and then their result handlers run. Work queued
 * with afterFirstFrame waits in afterFrame_ until the overlay's paint calls framePainted.
 */
#include "ui/navigator.h"

#include <QEasingCurve>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <utility>

namespace {

bool gAnimationsEnabled = true;

// One Bezier segment from (0,0) to (1,1) with the two given control points, the same form as a CSS
// cubic-bezier() timing function.
QEasingCurve cubic(double x1, double y1, double x2, double y2) {
  QEasingCurve c(QEasingCurve::BezierSpline);
  c.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
  return c;
}

const QEasingCurve &easeOut() {
  static const QEasingCurve c = cubic(0.0, 0.0, 0.58, 1.0);
  return c;
}
const QEasingCurve &easeOutQuad() {
  static const QEasingCurve c = cubic(0.25, 0.46, 0.45, 0.94);
  return c;
}
const QEasingCurve &fastOutSlowIn() {
  static const QEasingCurve c = cubic(0.4, 0.0, 0.2, 1.0);
  return c;
}

} // namespace

// Paints the page underneath and the moving page's snapshot while a
// transition runs; swallows input meanwhile.
class TransitionOverlay : public QWidget {
public:
  explicit TransitionOverlay(QWidget *parent) : QWidget(parent) { hide(); }

  RouteTransition transition = RouteTransition::Plain;
  QPixmap below, moving;
  double t = 0; // the moving page's progress, 0 (out) to 1 (in)
  // Runs after each paint. The Navigator sets it to framePainted, so queued work waits until a
  // frame of the transition has been drawn.
  std::function<void()> painted;

protected:
  void paintEvent(QPaintEvent *) override {
    paint();
    if (painted)
      painted();
  }

private:
  void paint() {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(rect(), palette().window());
    const QRectF r = rect();
    if (transition == RouteTransition::Plain) {
      // The page underneath grows a little while the new one zooms in over it.
      const double grow = 1.0 + 0.05 * fastOutSlowIn().valueForProgress(t);
      drawScaled(p, below, r, grow, 1.0);
      const double scale = 0.85 + 0.15 * fastOutSlowIn().valueForProgress(t);
      const double opacity = easeOut().valueForProgress(std::min(1.0, t / 0.6));
      drawScaled(p, moving, r, scale, opacity);
      return;
    }
    // Fast transitions leave the page below still. FastSlide also shifts the moving page right by
    // 2 % of the width, e.g. 8 px at t = 0 in a 400 px stack, down to none at t = 1.
    p.drawPixmap(r, below, QRectF(below.rect()));
    p.setOpacity(easeOut().valueForProgress(t));
    double dx = 0;
    if (transition == RouteTransition::FastSlide)
      dx = 0.02 * r.width() * (1.0 - easeOutQuad().valueForProgress(t));
    p.drawPixmap(r.translated(dx, 0), moving, QRectF(moving.rect()));
  }

  // Scales about the centre: 0.85 on a 400 × 300 area draws 340 × 255. The opacity goes back to 1
  // so later drawing is not dimmed.
  static void drawScaled(QPainter &p, const QPixmap &pm, const QRectF &r, double scale, double opacity) {
    if (pm.isNull())
      return;
    QRectF target(0, 0, r.width() * scale, r.height() * scale);
    target.moveCenter(r.center());
    p.setOpacity(opacity);
    p.drawPixmap(target, pm, QRectF(pm.rect()));
    p.setOpacity(1.0);
  }
};

Navigator::Navigator(QWidget *parent) : QWidget(parent) {
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  stack_ = new QStackedWidget(this);
  layout->addWidget(stack_);
  overlay_ = new TransitionOverlay(this);
  overlay_->painted = [this] { framePainted(); };
}

Navigator::~Navigator() {
  if (animation_)
    animation_->stop();
}

void Navigator::setAnimationsEnabled(bool enabled) {
  gAnimationsEnabled = enabled;
}
bool Navigator::animationsEnabled() {
  return gAnimationsEnabled;
}

int Navigator::enterDuration(RouteTransition t) {
  return t == RouteTransition::Plain ? 300 : 150;
}
int Navigator::exitDuration(RouteTransition t) {
  return t == RouteTransition::Plain ? 300 : 100;
}

// Walks up the parents first. When none is a Navigator, it searches below the topmost ancestor, so
// a dialog parented to a window finds that window's stack. A null widget gives null.
Navigator *Navigator::of(const QWidget *widget) {
  const QWidget *last = nullptr;
  for (auto *w = widget; w; w = w->parentWidget()) {
    if (auto *nav = qobject_cast<Navigator *>(const_cast<QWidget *>(w)))
      return nav;
    last = w;
  }
  return last ? last->findChild<Navigator *>() : nullptr;
}

QWidget *Navigator::top() const {
  return routes_.empty() ? nullptr : routes_.back().page.data();
}

QList<QWidget *> Navigator::pages() const {
  QList<QWidget *> list;
  for (const auto &r : routes_)
    list << r.page.data();
  return list;
}

bool Navigator::isAnimating() const {
  return animation_ && animation_->state() == QAbstractAnimation::Running;
}

void Navigator::refreshEntering(QWidget *page) {
  if (!page || page != entering_ || !isAnimating())
    return;
  overlay_->moving = page->grab();
  overlay_->update();
}

// During a change, or while `page` animates in, the work waits for the overlay's next paint.
// Otherwise it runs at the next event-loop turn and is dropped if `page` is destroyed first.
void Navigator::afterFirstFrame(QWidget *page, std::function<void()> work) {
  if (!page || !work)
    return;
  if (changing_ || (page == entering_ && isAnimating()))
    afterFrame_.emplace_back(page, std::move(work));
  else
    QTimer::singleShot(0, page, std::move(work));
}

void Navigator::runLater(QWidget *page, std::function<void()> work) {
  // Not for a page closed meanwhile (it is deleted later).
  QTimer::singleShot(0, page, [this, page, work = std::move(work)] {
    if (std::any_of(routes_.begin(), routes_.end(), [page](const Route &r) { return r.page == page; }))
      work();
  });
}

// std::exchange empties the queue first, so work queued from now on waits for a later frame.
// Entries whose page is gone are dropped.
void Navigator::framePainted() {
  // After the paint: the frame reaches the screen first.
  for (auto &[page, work] : std::exchange(afterFrame_, {}))
    if (page)
      runLater(page, std::move(work));
}

// A hidden or zero-sized stack would grab blank snapshots, so its changes show at once.
bool Navigator::canAnimate() const {
  return gAnimationsEnabled && isVisible() && width() > 0 && height() > 0;
}

void Navigator::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && canPop()) {
    pop();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void Navigator::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  overlay_->setGeometry(rect());
}

void Navigator::push(QWidget *page, RouteTransition transition) {
  pushForResult(page, nullptr, {}, transition);
}

void Navigator::pushForResult(QWidget *page, QObject *receiver, ResultHandler onResult,
                              RouteTransition transition) {
  change(routes_.size(), page, transition, receiver, std::move(onResult));
}

void Navigator::replace(QWidget *page, RouteTransition transition) {
  replaceForResult(page, nullptr, {}, transition);
}

void Navigator::replaceForResult(QWidget *page, QObject *receiver, ResultHandler onResult,
                                 RouteTransition transition) {
  // Keeps all routes but the top one. On an empty stack it keeps none and acts as a push.
  change(routes_.empty() ? 0 : routes_.size() - 1, page, transition, receiver, std::move(onResult));
}

void Navigator::replaceAll(QWidget *page, RouteTransition transition) {
  change(0, page, transition, nullptr, {});
}

void Navigator::addRoute(QWidget *page, RouteTransition transition, QObject *receiver,
                         ResultHandler onResult) {
  Route route;
  route.page = page;
  route.transition = transition;
  route.receiver = receiver;
  // QPointer cannot tell a receiver that was never given from one that was destroyed; this flag
  // records which case applies.
  route.hasReceiver = receiver != nullptr;
  route.onResult = std::move(onResult);
  stack_->addWidget(page);
  routes_.push_back(std::move(route));
  stack_->setCurrentWidget(page);
}

// Keeps the first `keep` routes, drops the rest and puts `page` on top.
void Navigator::change(std::size_t keep, QWidget *page, RouteTransition transition, QObject *receiver,
                       ResultHandler onResult) {
  if (!page)
    return;
  // Any running transition ends first and its waiting work is released, so at most one animation
  // and one entering_ page exist.
  finishTransition();
  QElapsedTimer asked;
  asked.start();
  const bool animated = canAnimate() && !routes_.empty();
  // Grabbed before anything is removed, so for a replacement the image underneath still shows the
  // old top page.
  const QPixmap below = animated ? stack_->grab() : QPixmap();
  std::vector<Route> removed;
  while (routes_.size() > keep) {
    removed.push_back(std::move(routes_.back()));
    routes_.pop_back();
  }
  changing_ = true; // the page shows in addRoute: what it leaves for later waits for the frame
  addRoute(page, transition, receiver, std::move(onResult));
  if (animated) {
    // Grabbed after addRoute made the page current. The time spent grabbing moves the animation's
    // start forward.
    animate(transition, true, below, page->grab(), asked.elapsed());
    entering_ = page;
  }
  changing_ = false;
  // No overlay paint will come, so work queued during the change is released now.
  if (!animated)
    framePainted();
  emit pagesChanged();
  // A change never hands back a result: the handlers of replaced routes get an invalid QVariant.
  dispose(std::move(removed), {});
}

bool Navigator::pop(const QVariant &result) {
  if (routes_.size() <= 1)
    return false;
  finishTransition();
  QElapsedTimer asked;
  asked.start();
  const bool animated = canAnimate();
  const QPixmap moving = animated ? stack_->grab() : QPixmap();
  std::vector<Route> removed;
  removed.push_back(std::move(routes_.back()));
  routes_.pop_back();
  if (QWidget *below = routes_.back().page)
    stack_->setCurrentWidget(below);
  if (animated)
    animate(removed.front().transition, false, stack_->grab(), moving, asked.elapsed());
  emit pagesChanged();
  dispose(std::move(removed), result);
  return true;
}

bool Navigator::closePage(QWidget *page, const QVariant &result) {
  Navigator *nav = of(page);
  if (!nav || nav->top() != page)
    return false;
  return nav->pop(result);
}

void Navigator::dispose(std::vector<Route> removed, const QVariant &result) {
  // Every removed page leaves the stack widget before any handler runs, so a handler already sees
  // the new stack. Deletion waits for the event loop.
  for (auto &route : removed) {
    if (QWidget *page = route.page) {
      page->hide();
      stack_->removeWidget(page);
      page->deleteLater();
    }
  }
  for (auto &route : removed) {
    // Skipped when there is no handler, or when a receiver was given and has been destroyed. Every
    // removed route gets the same result.
    if (!route.onResult || (route.hasReceiver && !route.receiver))
      continue;
    route.onResult(result);
  }
}

void Navigator::finishTransition() {
  if (animation_) {
    animation_->stop();
    animation_->deleteLater();
    animation_ = nullptr;
  }
  entering_ = nullptr;
  framePainted(); // a transition cut short: what waited for its frame goes on
  overlay_->hide();
  overlay_->below = QPixmap();
  overlay_->moving = QPixmap();
}

void Navigator::animate(RouteTransition transition, bool entering, const QPixmap &below,
                        const QPixmap &moving, qint64 spentMs) {
  overlay_->transition = transition;
  overlay_->below = below;
  overlay_->moving = moving;
  overlay_->t = entering ? 0.0 : 1.0;
  overlay_->setGeometry(rect());
  overlay_->raise();
  overlay_->show();
  animation_ = new QVariantAnimation(this);
  animation_->setStartValue(entering ? 0.0 : 1.0);
  animation_->setEndValue(entering ? 1.0 : 0.0);
  animation_->setDuration(entering ? enterDuration(transition) : exitDuration(transition));
  connect(animation_, &QVariantAnimation::valueChanged, overlay_, [this](const QVariant &v) {
    overlay_->t = v.toDouble();
    overlay_->update();
  });
  connect(animation_, &QVariantAnimation::finished, this, [this] { finishTransition(); });
  // For example, a 300 ms Plain entry whose grabs took 80 ms starts at 80 ms; 400 ms spent is
  // capped at 150 ms.
  animation_->start();
  // The transition's time runs from when it was asked for: taking its
  // snapshots is part of it, up to half of it, so that the page does not
  // come later for a heavy page.
  animation_->setCurrentTime(static_cast<int>(std::min<qint64>(spentMs, animation_->duration() / 2)));
}
