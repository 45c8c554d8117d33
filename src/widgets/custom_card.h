#pragma once

#include <QFrame>
#include <QList>

class QVBoxLayout;

// The padded card: its children in a column, aligned to the start edge,
// 18 px inside a rounded, softly shadowed surface.
class CustomCard : public QFrame {
  Q_OBJECT
public:
  explicit CustomCard(const QList<QWidget *> &children = {}, QWidget *parent = nullptr);

  void addWidget(QWidget *child);
  void addSpacing(int pixels);
  QVBoxLayout *column() const { return column_; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QVBoxLayout *column_;
};

// Paints the soft shadow of an element `elevation` deep under `rect`.
class QPainter;
void paintElevation(QPainter &p, const QRectF &rect, double radius, int elevation, const QColor &shadow);
