/*
 * A bottom navigation bar widget that holds a list of icon-and-label destinations and the current
 * index. It paints and hit-tests them through its event handlers and reports taps with the tapped
 * signal.
 */
#pragma once

#include "components/app_icons.h"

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
  // An index out of range gives an empty label, because QList::value returns a default
  // Destination.
  QString label(int index) const { return destinations_.value(index).label; }

  QSize sizeHint() const override { return QSize(400, 76); }

signals:
  void tapped(int index);

protected:
  void paintEvent(QPaintEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void leaveEvent(QEvent *event) override;

private:
  QList<Destination> destinations_;
  int current_ = 0;
  int hover_ = -1;
};
