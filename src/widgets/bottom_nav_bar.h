/*
 * Declares the navigation bar; its owner fills it with setDestinations and is expected to answer
 * tapped by calling setCurrentIndex.
 */
#pragma once

#include "widgets/app_icons.h"

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

// The bottom navigation bar: destinations with icon and label (always
// shown), the selected one marked.
class BottomNavBar : public QWidget {
  Q_OBJECT
public:
  struct Destination {
    AppIcons::Icon icon;
    QString label;
  };
  explicit BottomNavBar(QWidget *parent = nullptr);

  void setDestinations(const QList<Destination> &destinations);
  void setCurrentIndex(int index);
  int currentIndex() const { return current_; }
  QRect destinationRect(int index) const;
  // An out-of-range index gives a default Destination, so the label is empty.
  QString label(int index) const { return destinations_.value(index).label; }
  // The destination's keyboard and accessibility stand-in (focus, name).
  QAbstractButton *item(int index) const { return items_.value(index); }

  QSize sizeHint() const override { return QSize(400, 76); }

signals:
  // Emitted for a mouse release on a destination and for a click on its item; the current index is
  // left as it was.
  void tapped(int index);

protected:
  void paintEvent(QPaintEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void leaveEvent(QEvent *event) override;

private:
  void layoutItems();
  void resizeEvent(QResizeEvent *event) override;

  QList<Destination> destinations_;
  // One button per destination, in the same order, all children of the bar.
  QList<QAbstractButton *> items_;
  int current_ = 0;
  // -1 means the pointer is over no destination.
  int hover_ = -1;
};
