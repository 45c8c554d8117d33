#pragma once

#include <QIcon>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

// A modal dialog inside the window: a scrim over the page it was opened
// from, with the dialog's card in the middle. It belongs to that page, so a
// page that is replaced (by the inactivity lock, say) takes it along.
class AppDialog : public QWidget {
  Q_OBJECT
public:
  // How a dialog closed; a press outside it (or Escape) gives no answer.
  static constexpr int kNoAnswer = 0;
  static constexpr int kYes = 1;
  static constexpr int kNo = 2;

  // Over the page `context` lies in. `dismissible`: a press on the scrim
  // closes it with kNoAnswer. Escape closes every dialog with kNoAnswer
  // (through its cancel action when it has one).
  AppDialog(QWidget *context, bool dismissible);
  ~AppDialog() override;

  // Also its name for a screen reader, which meets it as a dialog.
  void setTitle(const QString &title);
  // A dialog that asks before something is lost for good: an alert for a
  // screen reader.
  void setDestructive(bool destructive);
  // The supporting text under the title.
  void setText(const QString &text);
  // Further content, under the text.
  QVBoxLayout *content() const { return content_; }
  // A text button of the action row.
  QPushButton *addAction(const QString &text, std::function<void()> onPressed, const QIcon &icon = {});
  // The actions at the two ends of the row instead of together at its end.
  void setActionsSpread(bool spread);
  // The affirmative action Enter presses (when enabled) wherever the focus
  // is in the dialog, except on another button, which Enter presses instead.
  // Destructive dialogs set none: there Enter does nothing. None by default.
  void setDefaultAction(QPushButton *button);
  QPushButton *defaultAction() const { return default_; }
  // The action Escape presses instead of closing the dialog straight away;
  // while it is disabled (work running) Escape does nothing.
  void setCancelAction(QPushButton *button);
  // The control the focus goes to as it opens instead of the first one (the
  // safe answer of a destructive dialog that lists it second).
  void setFirstFocus(QWidget *widget) { firstFocus_ = widget; }

  // Shows it and moves the focus to its first control: a field before the
  // buttons, the default action before the other buttons. While it is the topmost one open, the focus stays
  // inside it and Escape closes it wherever the focus is.
  void open();
  // Closes with `result`: hides, reports finished once, deletes itself later.
  void done(int result);
  bool isClosed() const { return closed_; }

  QLabel *titleLabel() const { return title_; }
  QLabel *textLabel() const { return text_; }
  QWidget *card() const { return card_; }
  QList<QPushButton *> actions() const { return actions_; }

  // The dialogs open in `window` (every window when null), the topmost last.
  static QList<AppDialog *> openDialogs(const QWidget *window = nullptr);

signals:
  void finished(int result);

protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  bool focusNextPrevChild(bool next) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void place();
  void applyTheme();
  QWidget *firstFocusable() const;
  bool isTopmost() const;
  void holdFocus(QWidget *now);
  void escape();

  bool dismissible_;
  bool closed_ = false;
  QPointer<QWidget> previousFocus_;
  QPointer<QWidget> watchedWindow_;
  QWidget *card_;
  QLabel *title_;
  QLabel *text_;
  QVBoxLayout *content_;
  QHBoxLayout *actionRow_;
  QList<QPushButton *> actions_;
  QPointer<QPushButton> default_;
  QPointer<QPushButton> cancel_;
  QPointer<QWidget> firstFocus_;
  QPointer<QWidget> lastFocus_;
  QMetaObject::Connection focusHold_;
  bool spread_ = false;
};
