#pragma once

#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QTimer;
class QVariantAnimation;

// The one message area at the bottom of the window: a floating bar above the
// content. A new message replaces the one shown.
class SnackBar : public QWidget {
  Q_OBJECT
public:
  static constexpr int kDefaultMs = 4000;   // most messages
  static constexpr int kClipboardMs = 2000; // copies, account deleted
  static constexpr int kTrayNoticeMs = 3000;

  // Floats over `window`, which it follows in size; the first one made is
  // the one show() reaches.
  explicit SnackBar(QWidget *window);
  ~SnackBar() override;

  // Shows `text` for `durationMs` in the application's message area; false
  // when there is none yet.
  static bool show(const QString &text, int durationMs = kDefaultMs);
  static SnackBar *instance();

  void showMessage(const QString &text, int durationMs = kDefaultMs);
  void dismiss();
  bool isShowing() const;
  QString text() const;
  int durationMs() const { return durationMs_; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

private:
  void place();
  void fadeTo(double opacity);

  QLabel *label_;
  QTimer *timer_;
  QVariantAnimation *fade_;
  QGraphicsOpacityEffect *effect_;
  int durationMs_ = 0;
  bool showing_ = false;
};
