#pragma once

#include "widgets/elided_label.h"

#include <QList>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class IconButton;
class QLabel;

// The title bar of the entry screens: 56 px high, the title in the headline
// style at 18 px, an optional leading element, the actions at the end.
class CustomAppBar : public QWidget {
  Q_OBJECT
public:
  static constexpr int kHeight = 56;

  CustomAppBar(const QString &title, const QList<QWidget *> &actions = {}, QWidget *leading = nullptr,
               bool impliesBackControl = true, bool titleCentered = false, QWidget *parent = nullptr);

  void setTitle(const QString &title);
  QString title() const;
  QLabel *titleLabel() const { return title_; }
  // The back control the bar added itself (none when not added).
  IconButton *backButton() const { return back_; }
  QList<QWidget *> actions() const { return actions_; }
  // What the back control does instead of closing the page (a page that
  // asks first); empty: it closes the page.
  void setOnBack(std::function<void()> onBack) { onBack_ = std::move(onBack); }

  QSize sizeHint() const override;

protected:
  void showEvent(QShowEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

private:
  void updateBackControl();

  ElidedLabel *title_;
  QWidget *leading_;
  IconButton *back_ = nullptr;
  QList<QWidget *> actions_;
  bool impliesBackControl_;
  bool titleCentered_;
  std::function<void()> onBack_;
  QWidget *start_;
  QWidget *end_;
};
