#pragma once

#include <QWidget>

class QVariantAnimation;

// The indeterminate circular progress indicator: an arc that turns while it
// grows and shrinks, in the theme's primary colour.
class CircularProgress : public QWidget {
  Q_OBJECT
public:
  explicit CircularProgress(QWidget *parent = nullptr);
  QSize sizeHint() const override { return QSize(36, 36); }
  // Freezes the drawing at `phase` (0..1): for still pictures.
  void setPhase(double phase);

protected:
  void paintEvent(QPaintEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;

private:
  QVariantAnimation *spin_;
  double phase_ = 0.3;
};
