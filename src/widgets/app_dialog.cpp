/*
 * Implements a modal dialog inside the window: a widget that covers its host page with a scrim and
 * centres a card laid out as title, text, caller-supplied content and a row of text buttons. Every
 * instance is registered in a process-wide list in creation order, and the last open one in a
 * window counts as topmost; only that one pulls the focus back and takes Escape from the window.
 * open() records the previous focus, places and shows the dialog and starts filtering the window's
 * keys; done() closes it once, restores the focus, emits finished and schedules deletion. place()
 * recomputes the geometry whenever the host resizes or the card's layout asks for it.
 */
#include "widgets/app_dialog.h"

#include "ui/accessible_names.h"
#include "ui/app_style.h"
#include "ui/keyboard_focus.h"
#include "ui/navigator.h"
#include "widgets/custom_card.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Card geometry in logical pixels: the corner radius, the inner padding, the gap kept from each
// side of the host, the width bounds and the shadow's elevation.
constexpr int kRadius = 28;
constexpr int kPadding = 24;
constexpr int kSideInset = 40;
constexpr int kMinWidth = 280;
constexpr int kMaxWidth = 560;
constexpr int kElevation = 6;

// Holds every dialog from its constructor to its destructor, in construction order; openDialogs
// filters it and isTopmost treats the last matching entry as topmost.
QList<AppDialog *> &liveDialogs() {
  static QList<AppDialog *> dialogs;
  return dialogs;
}

// The page of the stack `context` lies in; the window outside a stack.
QWidget *hostFor(QWidget *context) {
  // A null context gives no parent, and open() then does nothing. Otherwise the nearest ancestor
  // of context, itself included, that is one of the navigator's pages wins, then the navigator's
  // top page, then the top-level window.
  if (!context)
    return nullptr;
  if (Navigator *nav = Navigator::of(context)) {
    const QList<QWidget *> pages = nav->pages();
    for (QWidget *w = context; w; w = w->parentWidget()) {
      if (pages.contains(w))
        return w;
    }
    if (nav->top())
      return nav->top();
  }
  return context->window();
}

} // namespace

AppDialog::AppDialog(QWidget *context, bool dismissible)
    : QWidget(hostFor(context)), dismissible_(dismissible) {
  liveDialogs().append(this);
  setObjectName("appDialog");
  // Mouse events the dialog does not handle stop here instead of reaching the page behind.
  setAttribute(Qt::WA_NoMousePropagation);
  // The scrim is no stop of its own: the focus is on the dialog's controls.
  setFocusPolicy(Qt::NoFocus);
  AccessibleNames::setRole(this, QAccessible::Dialog);
  AccessibleNames::setModal(this, true);
  // Hidden from the start so it appears only through open(), even when the host is shown.
  QWidget::hide();

  card_ = new QWidget(this);
  card_->setObjectName("appDialogCard");
  auto *column = new QVBoxLayout(card_);
  column->setContentsMargins(kPadding, kPadding, kPadding, 18);
  column->setSpacing(0);

  title_ = new QLabel(card_);
  title_->setObjectName("appDialogTitle");
  title_->setTextFormat(Qt::PlainText);
  title_->setWordWrap(true);
  title_->hide();
  AppTheme::setTextRole(title_, TextRole::headlineSmall);
  column->addWidget(title_);

  text_ = new QLabel(card_);
  text_->setObjectName("appDialogText");
  text_->setTextFormat(Qt::PlainText);
  text_->setWordWrap(true);
  text_->hide();
  text_->setContentsMargins(0, 12, 0, 0);
  AppTheme::setTextRole(text_, TextRole::bodyMedium);
  column->addWidget(text_);

  content_ = new QVBoxLayout;
  content_->setContentsMargins(0, 0, 0, 0);
  content_->setSpacing(8);
  column->addLayout(content_);

  column->addSpacing(20);
  actionRow_ = new QHBoxLayout;
  // The negative right margin lets the buttons reach 8 px into the card's padding.
  actionRow_->setContentsMargins(0, 0, -8, 0);
  actionRow_->setSpacing(8);
  actionRow_->addStretch(1);
  column->addLayout(actionRow_);

  // The card is watched for layout requests and the host for resizes; both re-run place().
  card_->installEventFilter(this);
  if (parentWidget())
    parentWidget()->installEventFilter(this);
  applyTheme();
  connect(&AppTheme::notifier(), &ThemeNotifier::changed, this, &AppDialog::applyTheme);
  // Every focus change in the application reaches holdFocus, which ignores the ones in other
  // windows.
  focusHold_ =
      connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { holdFocus(now); });
}

AppDialog::~AppDialog() {
  // The widget's own teardown moves the focus: nothing is held from here on.
  disconnect(focusHold_);
  liveDialogs().removeAll(this);
}

// Keeps the registry order, so the last result for a window is the newest open dialog; closed or
// hidden dialogs are left out even before their deferred deletion.
QList<AppDialog *> AppDialog::openDialogs(const QWidget *window) {
  QList<AppDialog *> result;
  for (AppDialog *d : liveDialogs()) {
    if (!d->closed_ && d->isVisible() && (!window || d->window() == window))
      result.append(d);
  }
  return result;
}

void AppDialog::setTitle(const QString &title) {
  title_->setText(title);
  setAccessibleName(title);
  // An empty title hides its label so it takes no space; the card is then re-placed for its new
  // height.
  title_->setVisible(!title.isEmpty());
  place();
}

void AppDialog::setDestructive(bool destructive) {
  AccessibleNames::setRole(this, destructive ? QAccessible::AlertMessage : QAccessible::Dialog);
}

void AppDialog::setText(const QString &text) {
  text_->setText(text);
  text_->setVisible(!text.isEmpty());
  place();
}

QPushButton *AppDialog::addAction(const QString &text, std::function<void()> onPressed, const QIcon &icon) {
  auto *button = new QPushButton(text, card_);
  button->setProperty("variant", "text");
  button->setCursor(Qt::PointingHandCursor);
  FocusRing::install(button, FocusRing::Shape::Rounded, 20);
  if (!icon.isNull()) {
    button->setIcon(icon);
    button->setIconSize(QSize(18, 18));
  }
  // The callback is moved into the click handler and skipped when empty. In spread mode a stretch
  // goes before every button after the first.
  connect(button, &QPushButton::clicked, this, [onPressed = std::move(onPressed)] {
    if (onPressed)
      onPressed();
  });
  if (spread_ && !actions_.isEmpty())
    actionRow_->addStretch(1);
  actionRow_->addWidget(button);
  actions_.append(button);
  return button;
}

void AppDialog::setActionsSpread(bool spread) {
  spread_ = spread;
  // Rebuild the row: a stretch before the first button only when together.
  while (actionRow_->count())
    delete actionRow_->takeAt(0);
  actionRow_->setContentsMargins(spread ? -8 : 0, 0, -8, 0);
  if (!spread)
    actionRow_->addStretch(1);
  for (int i = 0; i < actions_.size(); ++i) {
    if (spread && i > 0)
      actionRow_->addStretch(1);
    actionRow_->addWidget(actions_[i]);
  }
}

void AppDialog::setDefaultAction(QPushButton *button) {
  default_ = button;
}

void AppDialog::setCancelAction(QPushButton *button) {
  cancel_ = button;
}

void AppDialog::applyTheme() {
  update();
}

void AppDialog::open() {
  // Does nothing once closed or without a host. The focus is stored before showing so done() can
  // return it.
  if (closed_ || !parentWidget())
    return;
  previousFocus_ = QApplication::focusWidget();
  place();
  show();
  raise();
  // Keys that reach the window itself (nothing focused) are the dialog's too.
  watchedWindow_ = window();
  watchedWindow_->installEventFilter(this);
  // Falls back to the dialog itself when it holds no focusable control.
  if (QWidget *first = firstFocusable())
    first->setFocus(Qt::PopupFocusReason);
  else
    setFocus(Qt::PopupFocusReason);
}

// Topmost means the newest open dialog of this window; an older dialog under a newer one neither
// holds the focus nor answers Escape.
bool AppDialog::isTopmost() const {
  const QList<AppDialog *> open = openDialogs(window());
  return !open.isEmpty() && open.last() == this;
}

// A click or a Tab that took the focus out to the page behind brings it back.
void AppDialog::holdFocus(QWidget *now) {
  // closed_ is set before done() hides the dialog, so the focus moves that closing causes are not
  // pulled back.
  if (closed_ || !now || now->window() != window())
    return;
  // Focus inside is recorded so it can later be returned to the same control.
  if (now == this || isAncestorOf(now)) {
    lastFocus_ = now;
    return;
  }
  if (!isTopmost())
    return;
  // Goes back to the last control inside if it is still visible and enabled, else to the first
  // focusable control, else to the dialog itself.
  QWidget *back =
      lastFocus_ && lastFocus_->isVisible() && lastFocus_->isEnabled() ? lastFocus_.data() : firstFocusable();
  (back ? back : this)->setFocus(Qt::OtherFocusReason);
}

void AppDialog::escape() {
  // Without a cancel action Escape closes with kNoAnswer; with one it clicks it only while enabled
  // and visible, so a disabled cancel makes Escape do nothing.
  if (!cancel_)
    done(kNoAnswer);
  else if (cancel_->isEnabled() && cancel_->isVisible())
    cancel_->click();
}

void AppDialog::done(int result) {
  // closed_ turns a second call into a no-op, so finished is emitted once. The window filter goes
  // before hiding, and the previous focus is restored only if that widget still exists and is
  // visible.
  if (closed_)
    return;
  closed_ = true;
  if (watchedWindow_)
    watchedWindow_->removeEventFilter(this);
  hide();
  if (previousFocus_ && previousFocus_->isVisible())
    previousFocus_->setFocus(Qt::OtherFocusReason);
  emit finished(result);
  deleteLater();
}

void AppDialog::place() {
  QWidget *host = parentWidget();
  if (!host)
    return;
  setGeometry(host->rect());
  // Example: a 1000 px wide host gives 1000 - 80 = 920, bounded to 560; a 300 px host gives 220,
  // raised to 280. The height comes from the layout at that width, so wrapped labels count, and is
  // capped at the host height minus 48 before the card is centred.
  const int width = qBound(kMinWidth, host->width() - 2 * kSideInset, kMaxWidth);
  QLayout *layout = card_->layout();
  layout->activate();
  const int height =
      layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
  const int h = qMin(height, host->height() - 48);
  card_->setGeometry((host->width() - width) / 2, (host->height() - h) / 2, width, h);
  update();
}

QWidget *AppDialog::firstFocusable() const {
  // Order: firstFocus_ if enabled and shown in the card; else the first tab-focusable control that
  // is not a push button, in child order; else the enabled default action; else the first such
  // button. Visibility is checked against the card, so hidden fields and rows are skipped.
  if (firstFocus_ && firstFocus_->isEnabled() && firstFocus_->isVisibleTo(card_))
    return firstFocus_;
  QWidget *firstButton = nullptr;
  for (QWidget *w : card_->findChildren<QWidget *>()) {
    if (!w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(card_))
      continue;
    if (!qobject_cast<QPushButton *>(w))
      return w;
    if (!firstButton)
      firstButton = w;
  }
  // Without a field: the action Enter would press anyway, else the first.
  if (default_ && default_->isEnabled() && default_->isVisibleTo(card_))
    return default_;
  return firstButton;
}

bool AppDialog::eventFilter(QObject *watched, QEvent *event) {
  // Escape reaching the window is taken only by the topmost open dialog and consumed; other keys
  // pass on. Host resizes and card layout requests re-place the card and still go on to the base
  // filter.
  if (watched == watchedWindow_ && event->type() == QEvent::KeyPress) {
    if (static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape || closed_ || !isTopmost())
      return false;
    escape();
    return true;
  }
  if (watched == parentWidget() && event->type() == QEvent::Resize)
    place();
  else if (watched == card_ && event->type() == QEvent::LayoutRequest)
    place();
  return QWidget::eventFilter(watched, event);
}

void AppDialog::paintEvent(QPaintEvent *) {
  const ThemeData &th = AppTheme::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor scrim(Qt::black);
  // The scrim is 60% black in the dark theme and 40% in the light one; the shadow is painted
  // before the card's surface, so it shows only around the card.
  scrim.setAlphaF(th.dark ? 0.6f : 0.4f);
  p.fillRect(rect(), scrim);
  const QRectF card = card_->geometry();
  QColor shadow(Qt::black);
  shadow.setAlphaF(0.18f);
  paintElevation(p, card, kRadius, kElevation, shadow);
  p.setPen(Qt::NoPen);
  p.setBrush(th.surface);
  p.drawRoundedRect(card, kRadius, kRadius);
}

void AppDialog::mousePressEvent(QMouseEvent *event) {
  // A press outside the card closes a dismissible dialog; every press is accepted so none reaches
  // the page behind.
  if (dismissible_ && !card_->geometry().contains(event->position().toPoint()))
    done(kNoAnswer);
  event->accept();
}

void AppDialog::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape) {
    escape();
    event->accept();
    return;
  }
  // Enter counts only with no modifier other than the keypad flag, so Shift+Enter or Ctrl+Enter do
  // nothing. A focused button inside the dialog wins over the default action.
  const bool enter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                     (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (enter) {
    QPointer<QAbstractButton> target = default_.data();
    if (auto *focused = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
        focused && isAncestorOf(focused))
      target = focused;
    if (target && target->isEnabled() && target->isVisible())
      target->click();
  }
  event->accept(); // nothing typed in a dialog reaches the page below
}

// Tab stays inside the dialog.
bool AppDialog::focusNextPrevChild(bool next) {
  QWidget *start = QApplication::focusWidget();
  // Focus outside the dialog goes to its first control, or nowhere when it has none.
  if (!start || !isAncestorOf(start)) {
    if (QWidget *first = firstFocusable())
      first->setFocus(Qt::TabFocusReason);
    return true;
  }
  QWidget *w = start;
  // Walks the focus chain to the next enabled, visible, tab-focusable descendant; the 500-step
  // guard bounds a chain that never returns to the start. True is returned in every case, so Qt
  // never moves the focus out on its own.
  for (int guard = 0; guard < 500; ++guard) {
    w = next ? w->nextInFocusChain() : w->previousInFocusChain();
    if (!w || w == start)
      break;
    if (isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(this) && (w->focusPolicy() & Qt::TabFocus)) {
      w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  }
  return true;
}
