#pragma once

#include <QPixmap>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

class QStackedWidget;
class QVariantAnimation;
class TransitionOverlay;

// How a page comes in and goes out.
enum class RouteTransition {
  Plain,     // the theme's page transition: a zoom in (300 ms both ways)
  FastSlide, // slide from 2 % right and fade in: 150 ms in, 100 ms out
  FastFade,  // fade only: 150 ms in, 100 ms out
};

// The page stack. Pages are plain widgets; the stack owns them, keeps the
// covered ones alive (with their state) and deletes a page once it is
// removed. Every change of the stack is complete when the call returns; the
// transitions only animate snapshots above it.
class Navigator : public QWidget {
  Q_OBJECT
public:
  // Receives what a page hands back when it closes; an invalid QVariant
  // when it closed without a result or was removed by a replacement.
  using ResultHandler = std::function<void(const QVariant &result)>;

  explicit Navigator(QWidget *parent = nullptr);
  ~Navigator() override;

  // The stack `widget` lies in: its own, or the one of the window (or the
  // parent window of the dialog) it belongs to.
  static Navigator *of(const QWidget *widget);

  void push(QWidget *page, RouteTransition transition = RouteTransition::Plain);
  // `onResult` runs once, when the page is closed or removed, unless
  // `receiver` (when given) is gone by then.
  void pushForResult(QWidget *page, QObject *receiver, ResultHandler onResult,
                     RouteTransition transition = RouteTransition::Plain);
  // The top page gives way to `page` (its own handler gets no result).
  void replace(QWidget *page, RouteTransition transition = RouteTransition::Plain);
  void replaceForResult(QWidget *page, QObject *receiver, ResultHandler onResult,
                        RouteTransition transition = RouteTransition::Plain);
  // `page` becomes the only page.
  void replaceAll(QWidget *page, RouteTransition transition = RouteTransition::Plain);
  // Closes the top page with `result`; the last page is never closed.
  bool pop(const QVariant &result = {});
  // Closes `page` when it is the top page.
  static bool closePage(QWidget *page, const QVariant &result = {});

  bool canPop() const { return routes_.size() > 1; }
  int depth() const { return static_cast<int>(routes_.size()); }
  QWidget *top() const;
  QList<QWidget *> pages() const;
  bool isAnimating() const;
  // While `page` comes in, its snapshot in the transition is taken again
  // (it has changed since the transition began).
  void refreshEntering(QWidget *page);
  // Runs `work` once the window has painted the first frame of the
  // transition bringing `page` in, or at the next turn of the event loop
  // when none does; not at all once `page` is closed. What a page's first frame
  // does not need waits for it this way.
  void afterFirstFrame(QWidget *page, std::function<void()> work);

  // Transitions on or off (off renders every change at once).
  static void setAnimationsEnabled(bool enabled);
  static bool animationsEnabled();

  static int enterDuration(RouteTransition t);
  static int exitDuration(RouteTransition t);

signals:
  void pagesChanged();

protected:
  void resizeEvent(QResizeEvent *event) override;
  // An Escape that no page, control or dialog took closes the top page, as
  // its back control does; the last page stays.
  void keyPressEvent(QKeyEvent *event) override;

private:
  struct Route {
    QPointer<QWidget> page;
    RouteTransition transition;
    QPointer<QObject> receiver;
    bool hasReceiver = false;
    ResultHandler onResult;
  };

  void addRoute(QWidget *page, RouteTransition transition, QObject *receiver, ResultHandler onResult);
  void change(std::size_t keep, QWidget *page, RouteTransition transition, QObject *receiver,
              ResultHandler onResult);
  void dispose(std::vector<Route> removed, const QVariant &result);
  bool canAnimate() const;
  void finishTransition();
  // The overlay has painted a frame: the work that waited for it follows.
  void framePainted();
  void runLater(QWidget *page, std::function<void()> work);
  // `spentMs`: how long the snapshots took since the change was asked for.
  void animate(RouteTransition transition, bool entering, const QPixmap &below, const QPixmap &moving,
               qint64 spentMs);

  QStackedWidget *stack_;
  TransitionOverlay *overlay_;
  QVariantAnimation *animation_ = nullptr;
  std::vector<Route> routes_;
  QPointer<QWidget> entering_; // the page the running transition brings in
  std::vector<std::pair<QPointer<QWidget>, std::function<void()>>> afterFrame_;
  bool changing_ = false; // a page is being put on top
};
