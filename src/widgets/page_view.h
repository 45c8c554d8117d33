#pragma once

#include <QList>
#include <QWidget>
#include <optional>

class QVariantAnimation;

// Pages side by side, one per viewport: moved by jumpToPage, or swiped with
// a horizontal drag or a sideways scroll of the touchpad.
class PageView : public QWidget {
  Q_OBJECT
public:
  explicit PageView(QWidget *parent = nullptr);

  void addPage(QWidget *page);
  int count() const { return static_cast<int>(pages_.size()); }
  QWidget *page(int index) const { return pages_.value(index); }
  // At once, without animation; reports the change of page.
  void jumpToPage(int index);
  void animateToPage(int index);

signals:
  void pageChanged(int index);
  // A page comes into view (also in the middle of a swipe).
  void pageRevealed(int index);

protected:
  void resizeEvent(QResizeEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void watch(QObject *object);
  void setOffset(double offset);
  void settle(int target);

  QList<QWidget *> pages_;
  int current_ = 0;
  double offset_ = 0; // in pages
  QVariantAnimation *anim_;
  std::optional<QPointF> pressAt_;
  bool dragging_ = false;
  double dragOffset_ = 0;
  int wheelX_ = 0;
};
