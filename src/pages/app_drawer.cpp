/*
 * Defines the side menu and the overlay that slides it in over a page. AppDrawer is a column of
 * DrawerTile rows, each running one Params callback; the menu, import, export and page rows emit
 * closeRequested before their callback, but logout does not. DrawerHost covers the page and owns
 * the drawer. Its slide progress t_, from 0 to 1, sets both the drawer's x position and the
 * scrim's opacity. On open it remembers the focused widget and focuses the first control in the
 * drawer; Tab stays inside the drawer, and on close the remembered widget gets focus back. Escape,
 * a press on the scrim and the close button all end in close().
 */
#include "pages/app_drawer.h"

#include "core/i18n/l10n.h"
#include "core/i18n/own_texts.h"
#include "ui/accessible_names.h"
#include "ui/app_style.h"
#include "ui/keyboard_focus.h"
#include "ui/navigator.h"
#include "widgets/icon_button.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// One row: the icon in the primary colour, the label bold.
class DrawerTile : public QAbstractButton {
public:
  // The key selects the row's label in retranslate and is what row() searches by. A key missing
  // from the label table leaves the row with empty text.
  DrawerTile(AppIcons::Icon icon, QString key, QWidget *parent)
      : QAbstractButton(parent), icon_(icon), key_(std::move(key)) {
    setObjectName("drawerTile");
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(52);
    setAttribute(Qt::WA_Hover);
    FocusRing::install(this, FocusRing::Shape::Rounded, 24, QMarginsF(11, 1, 11, 1));
  }
  const QString &key() const { return key_; }

protected:
  void paintEvent(QPaintEvent *) override {
    const ThemeData &th = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset 12 px at the sides and 2 px top and bottom. With the fixed height of 52 the pill is 48
    // tall, so a radius of half its height makes fully round ends.
    const QRectF pill = QRectF(rect()).adjusted(12, 2, -12, -2);
    if (underMouse() || isDown()) {
      QColor c = th.primary;
      // A pressed row is tinted more strongly than a hovered one.
      c.setAlphaF(isDown() ? 0.16f : 0.09f);
      p.setPen(Qt::NoPen);
      p.setBrush(c);
      p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    }
    // The 24 px icon is vertically centred and starts 16 px into the pill. The text starts at 56,
    // which leaves 16 px after the icon, and ends 8 px before the pill's right edge.
    AppIcons::paint(p, icon_, QRectF(pill.left() + 16, height() / 2.0 - 12, 24, 24), th.accentMark);
    QFont f = font();
    f.setPixelSize(14);
    f.setWeight(QFont::Bold);
    p.setFont(f);
    p.setPen(th.onSurfaceVariant);
    p.drawText(QRectF(pill.left() + 56, 0, pill.width() - 64, height()), Qt::AlignLeft | Qt::AlignVCenter,
               text());
  }

private:
  AppIcons::Icon icon_;
  QString key_;
};

QFrame *divider(QWidget *parent) {
  auto *line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  return line;
}

} // namespace

AppDrawer::AppDrawer(Params params, QWidget *parent) : QWidget(parent), params_(std::move(params)) {
  setObjectName("appDrawer");
  // DrawerHost uses the same kWidth to work out how far off screen the drawer sits.
  setFixedWidth(kWidth);
  // Over the page, which it keeps from the keyboard while open.
  AccessibleNames::setRole(this, QAccessible::Dialog);
  AccessibleNames::setModal(this, true);
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 16, 0, 16);
  column->setSpacing(2);

  auto *header = new QHBoxLayout;
  header->setContentsMargins(24, 8, 12, 12);
  title_ = new QLabel(this);
  title_->setObjectName("drawerTitle");
  title_->setTextFormat(Qt::PlainText);
  header->addWidget(title_, 1);
  close_ = new IconButton(AppIcons::Icon::ArrowBack, OwnTexts::of().cerrarMenu(), this);
  close_->setObjectName("drawerClose");
  connect(close_, &QAbstractButton::clicked, this, &AppDrawer::closeRequested);
  header->addWidget(close_);
  column->addLayout(header);

  // A null action is tolerated: clicking such a tile does nothing. Tiles are stored in rows_ in
  // the order they are added.
  auto add = [&](AppIcons::Icon icon, const QString &key, std::function<void()> action) {
    auto *tile = new DrawerTile(icon, key, this);
    connect(tile, &QAbstractButton::clicked, this, [action] {
      if (action)
        action();
    });
    rows_.append(tile);
    column->addWidget(tile);
  };
  // The lambdas capture a raw pointer. The tiles are children of the drawer, so their clicks
  // cannot outlive it.
  auto *self = this;
  // Import and export close the drawer before their prompt opens: the
  // keyboard comes back to the home screen with nothing over it.
  add(AppIcons::Icon::Download, "importarBD", [self] {
    emit self->closeRequested();
    if (self->params_.onImport)
      self->params_.onImport();
  });
  add(AppIcons::Icon::Upload, "exportarBD", [self] {
    emit self->closeRequested();
    if (self->params_.onExport)
      self->params_.onExport();
  });
  // A row that opens a page closes the drawer first: back from the page, the
  // home screen shows as it was left, without the menu over it.
  add(AppIcons::Icon::Sync, "syncTitle", [self] {
    emit self->closeRequested();
    if (self->params_.onSync)
      self->params_.onSync();
  });
  column->addSpacing(6);
  column->addWidget(divider(this));
  column->addSpacing(6);
  add(AppIcons::Icon::Settings, "ajustes", [self] {
    emit self->closeRequested();
    if (self->params_.onSettings)
      self->params_.onSettings();
  });
  add(AppIcons::Icon::Label, "gestionarEtiquetas", [self] {
    emit self->closeRequested();
    if (self->params_.onTagManagement)
      self->params_.onTagManagement();
  });
  add(AppIcons::Icon::InfoOutline, "aboutTitle", [self] {
    emit self->closeRequested();
    if (self->params_.onAbout)
      self->params_.onAbout();
  });
  column->addSpacing(6);
  column->addWidget(divider(this));
  column->addSpacing(6);
  // Logout does not emit closeRequested, so the drawer stays as it is while onLogout runs.
  add(AppIcons::Icon::Logout, "cerrarSesion", [self] {
    if (self->params_.onLogout)
      self->params_.onLogout();
  });
  column->addStretch(1);
  retranslate();
  connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, this, &AppDrawer::retranslate);
}

void AppDrawer::retranslate() {
  const S &s = S::of();
  title_->setText(s.menu());
  setAccessibleName(s.menu());
  close_->setToolTip(OwnTexts::of().cerrarMenu());
  // The large headline style, bold, in the primary colour.
  title_->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 700; color: %1;")
                            .arg(AppTheme::cssColor(AppTheme::current().accentText)));
  const QHash<QString, QString> labels = {{"importarBD", s.importarBD()},
                                          {"exportarBD", s.exportarBD()},
                                          {"syncTitle", s.syncTitle()},
                                          {"ajustes", s.ajustes()},
                                          {"gestionarEtiquetas", s.gestionarEtiquetas()},
                                          {"aboutTitle", s.aboutTitle()},
                                          {"cerrarSesion", s.cerrarSesion()}};
  // Every entry in rows_ is a DrawerTile, so the static cast holds. The accessible name follows
  // the visible label.
  for (QAbstractButton *row : rows_) {
    row->setText(labels.value(static_cast<DrawerTile *>(row)->key()));
    row->setAccessibleName(row->text());
  }
}

// A linear search; it returns null for an unknown key.
QAbstractButton *AppDrawer::row(const QString &key) const {
  for (QAbstractButton *r : rows_)
    if (static_cast<DrawerTile *>(r)->key() == key)
      return r;
  return nullptr;
}

void AppDrawer::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(AppTheme::current().drawerBackground);
  // Rounded at the end edge, square against the window's side.
  p.drawRoundedRect(QRectF(rect()).adjusted(-20, 0, 0, 0), 16, 16);
}

// The host becomes a child of the page and takes the drawer as its own child. It stays hidden
// until open().
DrawerHost::DrawerHost(AppDrawer *drawer, QWidget *page) : QWidget(page), drawer_(drawer) {
  setObjectName("drawerHost");
  // The scrim is no stop of its own: the focus is on the drawer's controls.
  setFocusPolicy(Qt::NoFocus);
  drawer_->setParent(this);
  slide_ = new QVariantAnimation(this);
  slide_->setDuration(220);
  slide_->setEasingCurve(QEasingCurve::OutCubic);
  connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
    t_ = v.toDouble();
    place();
  });
  // The host is hidden only when a closing slide finishes. If open() is called during the slide,
  // open_ is true again and the host stays shown.
  connect(slide_, &QVariantAnimation::finished, this, [this] {
    if (!open_)
      hide();
  });
  connect(drawer_, &AppDrawer::closeRequested, this, &DrawerHost::close);
  page->installEventFilter(this);
  setGeometry(page->rect());
  hide();
}

void DrawerHost::open() {
  // Focus is remembered only on the first open, so opening again while already open keeps the
  // original widget.
  if (!open_)
    previousFocus_ = QApplication::focusWidget();
  open_ = true;
  setGeometry(parentWidget()->rect());
  show();
  raise();
  // Walks the focus chain from the drawer to its first enabled, visible, Tab-focusable descendant.
  // If the walk comes back to the drawer without finding one, the host takes focus instead.
  QWidget *first = drawer_;
  do
    first = first->nextInFocusChain();
  while (first != drawer_ && !(drawer_->isAncestorOf(first) && first->isEnabled() &&
                               first->isVisibleTo(drawer_) && (first->focusPolicy() & Qt::TabFocus)));
  if (first != drawer_)
    first->setFocus(Qt::PopupFocusReason);
  else
    setFocus(Qt::PopupFocusReason);
  slide_->stop();
  // The slide starts from the current t_, so reversing a half-finished close carries on from where
  // it was. With animations off it jumps straight to fully open.
  if (Navigator::animationsEnabled()) {
    slide_->setStartValue(t_);
    slide_->setEndValue(1.0);
    slide_->start();
  } else {
    t_ = 1;
    place();
  }
}

void DrawerHost::close() {
  // Focus goes back only when closing from the open state, and only to a widget that is still set
  // and visible.
  if (open_ && previousFocus_ && previousFocus_->isVisible())
    previousFocus_->setFocus(Qt::OtherFocusReason);
  previousFocus_ = nullptr;
  open_ = false;
  slide_->stop();
  // When the host is hidden or animations are off, it jumps to closed and hides at once.
  if (Navigator::animationsEnabled() && isVisible()) {
    slide_->setStartValue(t_);
    slide_->setEndValue(0.0);
    slide_->start();
  } else {
    t_ = 0;
    place();
    hide();
  }
}

void DrawerHost::place() {
  // x is -kWidth * (1 - t_): at t_ = 0 the drawer sits fully off the left edge, at 0.5 half of it
  // shows, and at 1 it sits at x = 0.
  drawer_->setGeometry(static_cast<int>(-AppDrawer::kWidth * (1 - t_)), 0, AppDrawer::kWidth, height());
  update();
}

void DrawerHost::paintEvent(QPaintEvent *) {
  QPainter p(this);
  QColor scrim = AppTheme::current().scrim;
  // The theme's scrim alpha scales with progress; for example, alpha 0.5 at t_ = 0.5 paints at
  // 0.25.
  scrim.setAlphaF(static_cast<float>(scrim.alphaF() * t_));
  p.fillRect(rect(), scrim);
}

void DrawerHost::mousePressEvent(QMouseEvent *) {
  close(); // the scrim
}

// Tab stays inside the open drawer.
bool DrawerHost::focusNextPrevChild(bool next) {
  // Starts from the current focus when it lies inside the host, otherwise from the host itself.
  // The loop is capped at 500 steps, and the function returns true even when nothing was found, so
  // focus never leaves the host.
  QWidget *start = QApplication::focusWidget();
  QWidget *w = start && isAncestorOf(start) ? start : this;
  for (int guard = 0; guard < 500; ++guard) {
    w = next ? w->nextInFocusChain() : w->previousInFocusChain();
    if (!w || w == start)
      break;
    if (drawer_->isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(this) &&
        (w->focusPolicy() & Qt::TabFocus)) {
      w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  }
  return true;
}

void DrawerHost::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape)
    close();
  else
    QWidget::keyPressEvent(event);
}

// Keeps the overlay covering the page after a resize and re-places the drawer at the new height.
// It returns false so the page still receives the event.
bool DrawerHost::eventFilter(QObject *watched, QEvent *event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    place();
  }
  return false;
}
