#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

class QVariantAnimation;
class QTimer;

// The information button (an "i" in a ring) that draws attention to itself:
// a rebuild with `trigger` turning true plays a pulse and two nudges
// (750 ms in all).
class AnimatedInfoButton : public QWidget {
  Q_OBJECT
public:
  AnimatedInfoButton(std::function<void()> onPressed, const QString &tooltip, bool trigger,
                     const QColor &color, QWidget *parent = nullptr);

  // A new configuration: a change of `trigger` from not true to true plays.
  void setTrigger(bool trigger);
  void setColor(const QColor &color);
  bool isPlaying() const;

  // The drawing's current scale and sideways shift (logical pixels).
  double scale() const;
  double shift() const;

  QSize sizeHint() const override { return QSize(48, 48); }

protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;

private:
  void triggerAnimation();

  std::function<void()> onPressed_;
  bool trigger_;
  QColor color_;
  bool hovered_ = false;
  bool pressed_ = false;
  QVariantAnimation *scaleController_;
  QVariantAnimation *firstTapController_;
  QVariantAnimation *secondTapController_;
  QTimer *pause_;
  bool sequence_ = false;
};
