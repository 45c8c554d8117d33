#pragma once

#include "widgets/app_icons.h"
#include "widgets/hover_tracked.h"

#include <QAbstractButton>

class QLabel;
class QHBoxLayout;

// One row of a settings-like list: an icon in the primary colour, a title,
// an optional subtitle and an optional control at the end. A clickable row
// takes the focus and answers Enter and Space as a press.
class ListTile : public HoverTracked<QAbstractButton> {
  Q_OBJECT
public:
  explicit ListTile(AppIcons::Icon icon, QWidget *parent = nullptr);

  void setTitle(const QString &title);
  void setSubtitle(const QString &subtitle);
  // The control at the end of the row; the tile takes it over.
  void setTrailing(QWidget *widget);
  void setClickable(bool clickable);
  bool isClickable() const { return clickable_; }

  QLabel *titleLabel() const { return title_; }
  QLabel *subtitleLabel() const { return subtitle_; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  AppIcons::Icon icon_;
  QLabel *title_;
  QLabel *subtitle_;
  QHBoxLayout *row_;
  bool clickable_ = false;
};
