#pragma once

#include <QEnterEvent>
#include <QEvent>

// A widget that draws itself differently while the pointer is over it:
// hovered() turns on at enter and off at leave, each followed by a repaint.
// The base's own enter and leave handling still runs after.
template <class Base> class HoverTracked : public Base {
public:
  using Base::Base;

  bool hovered() const { return hovered_; }

protected:
  void enterEvent(QEnterEvent *event) override {
    hovered_ = true;
    this->update();
    Base::enterEvent(event);
  }
  void leaveEvent(QEvent *event) override {
    hovered_ = false;
    this->update();
    Base::leaveEvent(event);
  }

private:
  bool hovered_ = false;
};
