/*
 * Builds the settings page in three sections (security, appearance and account) and keeps each
 * control in step with stored preferences. After building the widgets, the constructor runs
 * loadPreferences() to read stored values into member fields. Then retranslate() sets every text
 * and style and ends in showState(), which pushes those fields into the controls; retranslate runs
 * again on each language or theme change. Each handler stores first through storeOrSay() and
 * changes its field only on success, so a failed store redraws the controls from unchanged fields.
 * Theme, language and accent are RoundChoice buttons whose selection comes only from showState().
 */
#include "pages/settings_page.h"
#include "pages/page_routes.h"

#include "core/i18n/l10n.h"
#include "core/i18n/own_texts.h"
#include "core/session/app_lock_service.h"
#include "core/session/app_settings.h"
#include "core/session/preferences.h"
#include "entry_views/delete_dialog_confirm.h"
#include "platform/autostart.h"
#include "ui/app_shell.h"
#include "ui/app_style.h"
#include "ui/keyboard_focus.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "ui/user_error.h"
#include "widgets/animated_info_button.h"
#include "widgets/app_dialog.h"
#include "widgets/app_icons.h"
#include "widgets/custom_app_bar.h"
#include "widgets/custom_form_field.h"
#include "widgets/list_tile.h"
#include "widgets/page_scaffold.h"
#include "widgets/switch_button.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <stdexcept>

namespace {

// Colours of the theme discs, their icons and the unselected rings, used by the painters below.
// kButtonSide is each round choice's fixed square size.
constexpr QRgb kDarkDisc = 0xFF222831;
constexpr QRgb kLightDisc = 0xFFF0F4F8;
constexpr QRgb kMoon = 0xFFE3E3E3;
constexpr QRgb kSun = 0xFF222831;
constexpr QRgb kSwatchRing = 0xFFBDBDBD;
constexpr int kButtonSide = 32;
// The automatic circle's radius on desktop platforms.
constexpr double kAutoRadius = 10;
// Radius of the plain theme discs and the flags. Centred at 16 in a 32-pixel button, a disc
// reaches 29, which leaves room for a 3-pixel ring that spreads to 30.5.
constexpr double kDiscRadius = 13;

// A round choice: painted by `paint` with whether it is the chosen one.
class RoundChoice : public QAbstractButton {
public:
  using Painter = std::function<void(QPainter &, const QPointF &centre, bool selected)>;
  // The key identifies the choice to the click handlers and to showState, which compares it with
  // the stored theme name, language code or colour.
  RoundChoice(QString key, Painter paint, QWidget *parent)
      : QAbstractButton(parent), key_(std::move(key)), paint_(std::move(paint)) {
    setFixedSize(kButtonSide, kButtonSide);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Checked while it is the chosen one, so the accessibility tree says so.
    setCheckable(true);
    FocusRing::track(this);
  }
  const QString &key() const { return key_; }
  // The only way the selection changes: it sets the checked state for accessibility and repaints.
  void setSelected(bool selected) {
    selected_ = selected;
    setChecked(selected);
    update();
  }
  bool selected() const { return selected_; }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The painter gets the button's centre, so the same painter works wherever the layout places
    // the button.
    paint_(p, QRectF(rect()).center(), selected_);
    // The focus ring is inset by one pixel so its stroke is not cut off at the widget's edge.
    if (FocusRing::shown(this))
      FocusRing::paint(p, QRectF(rect()).adjusted(1, 1, -1, -1), FocusRing::Shape::Ellipse, 0);
  }

  // A click chooses; whether it is the chosen one follows setSelected only.
  void nextCheckState() override {}

private:
  QString key_;
  Painter paint_;
  bool selected_ = false;
};

// Draws an unfilled circle. The pen is centred on radius r, so half its width lies outside.
void ring(QPainter &p, const QPointF &c, double r, double width, const QColor &color) {
  p.setPen(QPen(color, width));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(c, r, r);
}

// Split along the rising diagonal: dark above, light below, a line in the
// primary colour between them and a ring around.
void paintAutoCircle(QPainter &p, const QPointF &centre, bool selected) {
  const double r = kAutoRadius;
  const double side = 2 * r;
  p.save();
  // The translation puts the disc's box at 0..20, so the triangles below can use those
  // coordinates.
  p.translate(centre - QPointF(r, r));
  QPainterPath disc;
  disc.addEllipse(QRectF(0, 0, side, side));
  // upper is the triangle above the rising diagonal from (0,20) to (20,0), and lower is the one
  // below it. Each is intersected with the disc to split it in two.
  QPainterPath upper;
  upper.moveTo(0, 0);
  upper.lineTo(0, side);
  upper.lineTo(side, 0);
  upper.closeSubpath();
  QPainterPath lower;
  lower.moveTo(side, side);
  lower.lineTo(0, side);
  lower.lineTo(side, 0);
  lower.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(kDarkDisc));
  p.drawPath(disc.intersected(upper));
  p.setBrush(QColor::fromRgba(kLightDisc));
  p.drawPath(disc.intersected(lower));
  const QColor mark = AppTheme::current().accentMark;
  const QPointF c(r, r);
  // d = r/√2 ≈ 7.07, so the line runs between the two points where the diagonal meets the circle,
  // at 45° from the centre.
  const double d = r / std::sqrt(2.0);
  p.setPen(QPen(mark, 2));
  p.drawLine(c + QPointF(d, -d), c + QPointF(-d, d));
  // The ring sits at r−1 = 9, so its pen stays at the disc's edge. It is 3 pixels when selected
  // and 2 otherwise.
  ring(p, c, r - 1, selected ? 3 : 2, mark);
  p.restore();
}

// Returns a painter for the dark or light theme: a filled disc with a 16-pixel icon in the middle
// and, only when selected, a 2-pixel ring on the disc's edge.
RoundChoice::Painter plainThemeCircle(QRgb disc, AppIcons::Icon icon, QRgb iconColor) {
  return [=](QPainter &p, const QPointF &c, bool selected) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(disc));
    p.drawEllipse(c, kDiscRadius, kDiscRadius);
    AppIcons::paint(p, icon, QRectF(c - QPointF(8, 8), QSizeF(16, 16)), QColor::fromRgba(iconColor));
    if (selected)
      ring(p, c, kDiscRadius, 2, AppTheme::current().accentMark);
  };
}

// Three bands: a quarter, a half and a quarter of the height.
void paintSpain(QPainter &p, const QRectF &box) {
  const double h = box.height();
  p.fillRect(QRectF(box.left(), box.top(), box.width(), h / 4), QColor(0xAA, 0x15, 0x1B));
  p.fillRect(QRectF(box.left(), box.top() + h / 4, box.width(), h / 2), QColor(0xF1, 0xBF, 0x00));
  p.fillRect(QRectF(box.left(), box.top() + 3 * h / 4, box.width(), h / 4), QColor(0xAA, 0x15, 0x1B));
}

void paintUnitedStates(QPainter &p, const QRectF &box) {
  // Thirteen equal stripes, each drawn half a pixel taller so no gap shows between fractional
  // edges. With a box height of 26, each stripe is 2 pixels.
  const double stripe = box.height() / 13;
  for (int i = 0; i < 13; ++i)
    p.fillRect(QRectF(box.left(), box.top() + i * stripe, box.width(), stripe + 0.5),
               i % 2 ? QColor(Qt::white) : QColor(0xB2, 0x22, 0x34));
  // The canton covers half the width and the top seven stripes, with a 4×4 grid of small dots in
  // it.
  const QRectF canton(box.left(), box.top(), box.width() * 0.5, stripe * 7);
  p.fillRect(canton, QColor(0x3C, 0x3B, 0x6E));
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col)
      p.drawEllipse(QPointF(canton.left() + canton.width() * (col + 0.5) / 4,
                            canton.top() + canton.height() * (row + 0.5) / 4),
                    0.55, 0.55);
}

// The chosen flag in full colour with a wide ring in the primary colour; the
// other faded, with a thin grey ring, so that the choice shows at a glance.
RoundChoice::Painter flagCircle(void (*flag)(QPainter &, const QRectF &)) {
  return [flag](QPainter &p, const QPointF &c, bool selected) {
    const double r = kDiscRadius;
    p.save();
    QPainterPath clip;
    clip.addEllipse(c, r, r);
    // Clipping to the disc turns the rectangular flag into a circle. restore() drops the clip and
    // the opacity before the ring is drawn at full strength.
    p.setClipPath(clip);
    if (!selected)
      p.setOpacity(0.45);
    flag(p, QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
    p.restore();
    ring(p, c, r, selected ? 3 : 2,
         selected ? AppTheme::current().accentMark : QColor::fromRgba(kSwatchRing));
  };
}

// A filled disc of radius 11. When selected, it adds a 3-pixel ring at 13.5, reaching 15 from the
// centre inside the 32-pixel button, and a white check.
RoundChoice::Painter swatch(QRgb argb) {
  return [argb](QPainter &p, const QPointF &c, bool selected) {
    const QColor colour = QColor::fromRgba(argb);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(c, 11, 11);
    if (selected) {
      ring(p, c, 13.5, 3, colour);
      AppIcons::paint(p, AppIcons::Icon::Check, QRectF(c - QPointF(8, 8), QSizeF(16, 16)), Qt::white);
    } else {
      ring(p, c, 11, 1.5, QColor::fromRgba(kSwatchRing));
    }
  };
}

// retranslate() sets the header's text and style later; the margins here give the gap above each
// section.
QLabel *sectionHeader(QWidget *parent) {
  auto *label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setContentsMargins(16, 16, 16, 4);
  return label;
}

// The icon with a title and, indented below, a description.
QWidget *infoItem(QWidget *parent, AppIcons::Icon icon, const QString &title, const QString &description) {
  auto *item = new QWidget(parent);
  auto *grid = new QVBoxLayout(item);
  grid->setContentsMargins(0, 6, 0, 6);
  grid->setSpacing(2);
  auto *head = new QHBoxLayout;
  head->setSpacing(8);
  auto *mark = new QLabel(item);
  mark->setPixmap(AppIcons::icon(icon, AppTheme::current().accentMark, 20).pixmap(20, 20));
  head->addWidget(mark);
  auto *t = new QLabel(title, item);
  t->setTextFormat(Qt::PlainText);
  t->setWordWrap(true);
  t->setStyleSheet(QStringLiteral("font-weight: 600;"));
  head->addWidget(t, 1);
  grid->addLayout(head);
  auto *d = new QLabel(description, item);
  d->setTextFormat(Qt::PlainText);
  d->setWordWrap(true);
  // The 28-pixel indent is the 20-pixel icon plus the 8-pixel spacing, so the description lines up
  // under the title.
  d->setContentsMargins(28, 0, 0, 0);
  AppTheme::setTextRole(d, TextRole::bodyMedium);
  grid->addWidget(d);
  return item;
}

// Lock times in minutes, in the combo box's order. retranslate names items 0 to 3 in this order,
// with 0 shown as never.
const int kLockChoices[] = {0, 1, 5, 10};

} // namespace

QString SettingsPage::autoStartOn() {
  return OwnTexts::of().inicioAutomaticoActivado();
}
QString SettingsPage::autoStartOff() {
  return OwnTexts::of().inicioAutomaticoDesactivado();
}

SettingsPage::SettingsPage(bool rememberPassword, std::function<void(bool)> onRememberPasswordChanged,
                           QWidget *parent)
    : QWidget(parent), onRememberPasswordChanged_(std::move(onRememberPasswordChanged)),
      rememberPassword_(!rememberPassword) {
  setObjectName("settingsPage");
  const PageScaffold scaffold = buildPageScaffold(this);
  appBar_ = scaffold.appBar;
  QWidget *body = scaffold.body;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 24);
  column->setSpacing(0);

  // Security.
  auto *securityRow = new QHBoxLayout;
  securityRow->setContentsMargins(0, 0, 8, 0);
  security_ = sectionHeader(body);
  securityRow->addWidget(security_, 1);
  info_ = new AnimatedInfoButton([this] { showSecurityInfo(); }, QString(), false,
                                 AppTheme::current().accentMark, body);
  info_->setObjectName("securityInfo");
  securityRow->addWidget(info_, 0, Qt::AlignBottom);
  column->addLayout(securityRow);

  lockTile_ = new ListTile(AppIcons::Icon::Timer, body);
  lockBox_ = new QComboBox;
  lockBox_->setObjectName("lockTime");
  // A plain item delegate: the list then paints its current item selected.
  lockBox_->setItemDelegate(new QStyledItemDelegate(lockBox_));
  // The list's own border is the whole frame: the holder of the list draws
  // none, so no part of it shows in another colour.
  if (auto *holder = qobject_cast<QFrame *>(lockBox_->view()->parentWidget())) {
    holder->setFrameShape(QFrame::NoFrame);
    holder->setContentsMargins(0, 0, 0, 0);
    if (holder->layout())
      holder->layout()->setContentsMargins(0, 0, 0, 0);
  }
  // The items get their text in retranslate(). The minutes are kept as item data, so findData and
  // itemData map between index and minutes.
  for (int m : kLockChoices)
    lockBox_->addItem(QString(), m);
  // activated fires only on a user's choice, so the index set by showState stores nothing.
  connect(lockBox_, &QComboBox::activated, this,
          [this](int index) { handleLockTimeChanged(lockBox_->itemData(index).toInt()); });
  lockTile_->setTrailing(lockBox_);
  column->addWidget(lockTile_);

  autoStartTile_ = new ListTile(AppIcons::Icon::Power, body);
  autoStartSwitch_ = new SwitchButton;
  autoStartSwitch_->setObjectName("autoStart");
  // clicked carries the new checked state. If storing fails, showState later puts the switch back.
  connect(autoStartSwitch_, &QAbstractButton::clicked, this, [this](bool on) { setAutoStart(on); });
  autoStartTile_->setTrailing(autoStartSwitch_);
  column->addWidget(autoStartTile_);

  askTile_ = new ListTile(AppIcons::Icon::Shield, body);
  askSwitch_ = new SwitchButton;
  askSwitch_->setObjectName("askPassword");
  connect(askSwitch_, &QAbstractButton::clicked, this, [this](bool on) { handleAskSwitch(on); });
  askTile_->setTrailing(askSwitch_);
  column->addWidget(askTile_);

  // Appearance.
  appearance_ = sectionHeader(body);
  column->addWidget(appearance_);
  themeTile_ = new ListTile(AppIcons::Icon::Brightness, body);
  auto *themeRow = new QWidget;
  auto *themeLayout = new QHBoxLayout(themeRow);
  themeLayout->setContentsMargins(0, 0, 0, 0);
  themeLayout->setSpacing(6);
  // The keys match the stored theme names that showState compares. retranslate relies on the order
  // 0, 1, 2 for accessible names.
  themes_ = {new RoundChoice("auto", paintAutoCircle, themeRow),
             new RoundChoice("oscuro", plainThemeCircle(kDarkDisc, AppIcons::Icon::Moon, kMoon), themeRow),
             new RoundChoice("claro", plainThemeCircle(kLightDisc, AppIcons::Icon::Sun, kSun), themeRow)};
  for (QAbstractButton *b : themes_) {
    b->setObjectName(QStringLiteral("theme_") + static_cast<RoundChoice *>(b)->key());
    themeLayout->addWidget(b);
    // The key is read from the button on each click, so the handler stores the same string that
    // showState compares against.
    connect(b, &QAbstractButton::clicked, this,
            [this, b] { chooseTheme(static_cast<RoundChoice *>(b)->key()); });
  }
  themeTile_->setTrailing(themeRow);
  column->addWidget(themeTile_);

  languageTile_ = new ListTile(AppIcons::Icon::Language, body);
  auto *flagRow = new QWidget;
  auto *flagLayout = new QHBoxLayout(flagRow);
  flagLayout->setContentsMargins(0, 0, 0, 0);
  flagLayout->setSpacing(8);
  // The keys are the language codes that are stored and passed to QLocale. retranslate names
  // flags_[0] and flags_[1] in that order.
  flags_ = {new RoundChoice("es", flagCircle(paintSpain), flagRow),
            new RoundChoice("en", flagCircle(paintUnitedStates), flagRow)};
  for (QAbstractButton *b : flags_) {
    const QString code = static_cast<RoundChoice *>(b)->key();
    b->setObjectName(QStringLiteral("flag_") + code);
    flagLayout->addWidget(b);
    connect(b, &QAbstractButton::clicked, this, [this, code] { chooseLanguage(code); });
  }
  languageTile_->setTrailing(flagRow);
  column->addWidget(languageTile_);

  accentTile_ = new ListTile(AppIcons::Icon::Palette, body);
  column->addWidget(accentTile_);
  auto *swatchRow = new QHBoxLayout;
  swatchRow->setContentsMargins(8, 0, 8, 8);
  swatchRow->setSpacing(4);
  swatchRow->addStretch(1);
  // One swatch per accent colour. The key is the colour in hex and the object name is shared, so
  // the swatches are told apart by their order.
  for (std::uint32_t argb : kAccentColors) {
    auto *b = new RoundChoice(QString::number(argb, 16), swatch(argb), body);
    b->setObjectName("accentSwatch");
    swatchRow->addWidget(b);
    swatches_.append(b);
    connect(b, &QAbstractButton::clicked, this, [this, argb] { chooseAccent(argb); });
  }
  swatchRow->addStretch(1);
  column->addLayout(swatchRow);

  // Account.
  account_ = sectionHeader(body);
  column->addWidget(account_);
  column->addSpacing(8);
  deleteButton_ = new QPushButton(body);
  deleteButton_->setObjectName("deleteAccount");
  deleteButton_->setCursor(Qt::PointingHandCursor);
  deleteButton_->setIcon(AppIcons::icon(AppIcons::Icon::Delete, Qt::white, 20));
  deleteButton_->setIconSize(QSize(20, 20));
  connect(deleteButton_, &QPushButton::clicked, this, [this] { showDeleteAccountDialog(); });
  column->addWidget(deleteButton_, 0, Qt::AlignHCenter);
  column->addStretch(1);

  // loadPreferences must run before retranslate, whose final showState reads the fields it fills.
  loadPreferences();
  retranslate();
  connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, this,
          &SettingsPage::retranslate);
  // A theme change reruns retranslate, because the styles and painted colours are built from the
  // current theme.
  connect(&AppTheme::notifier(), &ThemeNotifier::changed, this, &SettingsPage::retranslate);
}

void SettingsPage::loadPreferences() {
  try {
    // A throw stops the reading part-way. Fields read before it are updated, the rest are
    // unchanged, and the error is shown.
    themeName_ = Preferences::getString(AppSettings::kThemeMode).value_or(QStringLiteral("auto"));
    // Without a stored language: the system's, which may be neither flag.
    languageCode_ = Preferences::getString(AppSettings::kLocale)
                        .value_or(QLocale::languageToCode(QLocale::system().language()));
    biometricsEnabled_ = Preferences::getBool(AppSettings::kBiometricsEnabled).value_or(false);
    // A stored lock time that is not among kLockChoices leaves the combo box with no current item,
    // since findData then returns -1.
    lockMinutes_ = static_cast<int>(Preferences::getInt(AppSettings::kLockTime).value_or(0));
    autoStart_ = Preferences::getBool(AppSettings::kAutoStart).value_or(false);
  } catch (const std::exception &e) {
    SnackBar::show(userErrorText(e));
  }
}

// Pushes every field into the controls without storing anything. It runs after each change, and
// storeOrSay uses it to put back a control the user moved.
void SettingsPage::showState() {
  {
    // Signals are blocked so no listener sees this index change made by code.
    const QSignalBlocker block(lockBox_);
    lockBox_->setCurrentIndex(lockBox_->findData(lockMinutes_));
  }
  autoStartSwitch_->setChecked(autoStart_);
  askSwitch_->setChecked(rememberPassword_);
  info_->setTrigger(highlightSecurityInfo_);
  // A theme or language with no matching key leaves every button unselected, so a system language
  // other than es or en shows no flag chosen.
  for (QAbstractButton *b : themes_)
    static_cast<RoundChoice *>(b)->setSelected(static_cast<RoundChoice *>(b)->key() == themeName_);
  for (QAbstractButton *b : flags_)
    static_cast<RoundChoice *>(b)->setSelected(static_cast<RoundChoice *>(b)->key() == languageCode_);
  // The accent is read back from the applied theme rather than a field, so the selected swatch is
  // the colour actually in use.
  const QRgb primary = AppTheme::current().primary.rgba();
  for (int i = 0; i < swatches_.size(); ++i)
    static_cast<RoundChoice *>(swatches_[i])->setSelected(kAccentColors[size_t(i)] == primary);
}

void SettingsPage::retranslate() {
  const S &s = S::of();
  const ThemeData &th = AppTheme::current();
  appBar_->setTitle(s.ajustes());
  const QString header =
      QStringLiteral("font-size: 14px; font-weight: 700; color: %1;").arg(AppTheme::cssColor(th.accentText));
  security_->setText(s.seguridad());
  appearance_->setText(s.apariencia());
  account_->setText(s.cuentaLabel());
  // The same header style, built from accentText, is set on all three section labels.
  for (QLabel *l : {security_, appearance_, account_})
    l->setStyleSheet(header);
  info_->setToolTip(s.informacionSeguridadTooltip());
  info_->setAccessibleName(s.informacionSeguridadTooltip());
  info_->setColor(th.accentMark);

  lockTile_->setTitle(s.tiempoBloqueo());
  // The item texts by index follow kLockChoices: 0, 1, 5 and 10 minutes.
  lockBox_->setItemText(0, s.nunca());
  lockBox_->setItemText(1, s.unMinuto());
  lockBox_->setItemText(2, s.cincoMinutos());
  lockBox_->setItemText(3, s.diezMinutos());
  lockBox_->setAccessibleName(s.tiempoBloqueo());
  // The arrow sits inside the rounded border rather than on it, and the open
  // list has a border of its own and shows the current choice selected.
  lockBox_->setStyleSheet(
      QStringLiteral("QComboBox { background-color: %1; color: %2; border: 1px solid %3; border-radius: 7px;"
                     " padding: 4px 22px 4px 10px; min-width: 60px; }"
                     "QComboBox:focus { border: 2px solid %4; padding: 3px 21px 3px 9px; }"
                     "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right;"
                     " width: 18px; border: none; background: transparent; }"
                     "QComboBox QAbstractItemView { background-color: %5; color: %2; border: 1px solid %3;"
                     " padding: 2px; outline: none;"
                     " selection-background-color: %7; selection-color: %6; }"
                     "QComboBox QAbstractItemView::item { min-height: 26px; padding: 0px 8px; }")
          .arg(AppTheme::cssColor(th.fieldFill), AppTheme::cssColor(th.onSurface),
               AppTheme::cssColor(th.fieldOutline), AppTheme::cssColor(th.accentMark),
               AppTheme::cssColor(th.menuColor), AppTheme::cssColor(th.onPrimary),
               AppTheme::cssColor(th.primary)));

  autoStartTile_->setTitle(OwnTexts::of().iniciarConElSistema());
  autoStartTile_->setSubtitle(OwnTexts::of().abrirAlIniciar());
  autoStartSwitch_->setAccessibleName(OwnTexts::of().iniciarConElSistema());
  askTile_->setTitle(s.solicitarContrasena());
  askSwitch_->setAccessibleName(s.solicitarContrasena());
  themeTile_->setTitle(s.tema());
  const OwnTexts &own = OwnTexts::of();
  themes_[0]->setAccessibleName(own.temaAutomatico());
  themes_[1]->setAccessibleName(own.temaOscuro());
  themes_[2]->setAccessibleName(own.temaClaro());
  flags_[0]->setAccessibleName(own.idiomaEspanol());
  flags_[1]->setAccessibleName(own.idiomaIngles());
  // Named by the colour's name, in the order of kAccentColors.
  using ColourName = QString (OwnTexts::*)() const;
  static constexpr std::array<ColourName, kAccentColors.size()> colourNames = {
      &OwnTexts::colorVerdeAzulado, &OwnTexts::colorRojo,    &OwnTexts::colorAzul,
      &OwnTexts::colorVerde,        &OwnTexts::colorNaranja, &OwnTexts::colorMorado,
      &OwnTexts::colorAmarillo,     &OwnTexts::colorCian,    &OwnTexts::colorMarron};
  // Each swatch is named as the accent label, a colon and the colour's name, by calling the member
  // pointer on the current texts.
  for (int i = 0; i < swatches_.size(); ++i)
    swatches_[i]->setAccessibleName(own.colorAcento() + QStringLiteral(": ") +
                                    (own.*colourNames[size_t(i)])());
  languageTile_->setTitle(s.idioma());
  accentTile_->setTitle(s.personalizacion());

  deleteButton_->setText(s.eliminarCuenta());
  deleteButton_->setAccessibleName(s.eliminarCuenta());
  // The delete button is filled with the theme's error colour and takes a darker shade on hover.
  deleteButton_->setStyleSheet(
      QStringLiteral("QPushButton { background-color: %1; color: #FFFFFF; font-weight: 700;"
                     " border-radius: 8px; padding: 10px 24px; }"
                     "QPushButton:hover { background-color: %2; }"
                     "QPushButton:focus { border: 2px solid %3; }")
          .arg(AppTheme::cssColor(th.error), AppTheme::cssColor(th.error.darker(110)),
               AppTheme::cssColor(th.onSurface)));
  // Ends in showState so the controls reflect the fields under the new texts and theme.
  showState();
}

// The info button's trigger is on for kHighlightMs, then the timer clears it.
void SettingsPage::highlightInfo() {
  highlightSecurityInfo_ = true;
  showState();
  // The timer belongs to the page: a closed page gets no redraw.
  QTimer::singleShot(kHighlightMs, this, [this] {
    highlightSecurityInfo_ = false;
    showState();
  });
}

void SettingsPage::handleLockTimeChanged(int minutes) {
  // Stored first. On failure, storeOrSay has already put the controls back and the lock service is
  // left alone.
  if (!storeOrSay([&] { Preferences::setInt(AppSettings::kLockTime, minutes); }))
    return;
  lockMinutes_ = minutes;
  showState();
  // A lock time above zero turns remembering on: the field is set, the security info is
  // highlighted, and the callback is called with false.
  if (minutes > 0 && !rememberPassword_) {
    rememberPassword_ = true;
    highlightInfo();
    if (onRememberPasswordChanged_)
      onRememberPasswordChanged_(false);
  }
  // The lock follows at once: off for "never", else re-armed with the new time.
  if (minutes == 0)
    AppLockService::instance().dispose();
  else
    AppLockService::instance().reinitialize();
}

// Runs a store and reports any failure. It returns true only if nothing threw.
bool SettingsPage::storeOrSay(const std::function<void()> &store) {
  // self lets a throw that comes after the page is gone return without touching the page.
  QPointer<SettingsPage> self(this);
  try {
    store();
    return true;
  } catch (const std::exception &e) {
    if (!self)
      return false;
    showState(); // every control back to what is stored
    SnackBar::show(QStringLiteral("Error: ") + userErrorText(e));
    return false;
  }
}

void SettingsPage::setAutoStart(bool on) {
  QPointer<SettingsPage> self(this);
  bool switched = false;
  try {
    if (on)
      AutoStart::enable();
    else
      AutoStart::disable();
    // switched records that the platform has already changed, so the catch knows whether to undo
    // it.
    switched = true;
    // Stored only once the platform took it, so the two never disagree.
    Preferences::setBool(AppSettings::kAutoStart, on);
  } catch (const std::exception &e) {
    // Not stored: the platform goes back to what the switch still shows.
    if (switched) {
      // A failure of the undo itself is swallowed, so the error reported is the one from the
      // store.
      try {
        if (on)
          AutoStart::disable();
        else
          AutoStart::enable();
      } catch (const std::exception &) {
      }
    }
    if (!self)
      return;
    showState(); // the switch goes back to where it was
    SnackBar::show(QStringLiteral("Error: ") + userErrorText(e));
    return;
  }
  if (!self)
    return;
  // autoStart_ changes only after both the platform and the store have taken the value.
  autoStart_ = on;
  showState();
  SnackBar::show(on ? autoStartOn() : autoStartOff());
}

void SettingsPage::handleAskSwitch(bool on) {
  // Turning the switch on stores nothing: only the field and the callback, called with false,
  // change.
  if (on) {
    rememberPassword_ = true;
    showState();
    if (onRememberPasswordChanged_)
      onRememberPasswordChanged_(false);
    return;
  }
  // Read before the fields are cleared, so the info is highlighted only if biometrics or a lock
  // time were on and are now turned off.
  const bool drawAttention = biometricsEnabled_ || lockMinutes_ >= 1;
  // Stored first: a store that fails leaves the page as it was.
  if (!storeOrSay([] {
        Preferences::setBool(AppSettings::kBiometricsEnabled, false);
        Preferences::setInt(AppSettings::kLockTime, 0);
      }))
    return;
  rememberPassword_ = false;
  biometricsEnabled_ = false;
  lockMinutes_ = 0;
  showState();
  if (onRememberPasswordChanged_)
    onRememberPasswordChanged_(true);
  // With no lock time left, the lock service is stopped, as handleLockTimeChanged does for zero.
  AppLockService::instance().dispose();
  if (drawAttention)
    highlightInfo();
}

void SettingsPage::chooseTheme(const QString &name) {
  // The theme is stored, then applied through the shell. A throw from either leaves themeName_ and
  // the buttons as they were.
  const bool stored = storeOrSay([&] {
    Preferences::setString(AppSettings::kThemeMode, name);
    if (AppShell *root = AppShell::of(this))
      root->setThemeMode(name);
  });
  if (!stored)
    return;
  themeName_ = name;
  showState();
}

void SettingsPage::chooseLanguage(const QString &code) {
  if (!storeOrSay([&] { Preferences::setString(AppSettings::kLocale, code); }))
    return;
  languageCode_ = code;
  showState();
  // The locale is applied only after storing. With no shell above the page, only the preference
  // changes.
  if (AppShell *root = AppShell::of(this))
    root->setLocale(QLocale(code));
}

void SettingsPage::chooseAccent(std::uint32_t argb) {
  // With a shell, the colour goes to the shell. Only without one is it stored here directly, as a
  // converted value.
  storeOrSay([&] {
    if (AppShell *root = AppShell::of(this))
      root->setAccentColor(QColor::fromRgba(argb));
    else
      Preferences::setInt(AppSettings::kAccentColor, AppSettings::accentToStored(argb));
  });
  // showState runs whether or not storing worked, because the selected swatch is read from the
  // applied theme.
  showState();
}

// Builds a dismissible dialog with a title row, three icon items and a tinted box of bullet text,
// then returns it open.
AppDialog *SettingsPage::showSecurityInfo() {
  const S &s = S::of();
  const ThemeData &th = AppTheme::current();
  auto *dialog = new AppDialog(this, /*dismissible=*/true);
  dialog->setObjectName("securityInfoDialog");
  auto *titleRow = new QHBoxLayout;
  titleRow->setSpacing(8);
  auto *mark = new QLabel(dialog->card());
  mark->setPixmap(AppIcons::icon(AppIcons::Icon::InfoOutline, th.accentMark, 22).pixmap(22, 22));
  titleRow->addWidget(mark);
  auto *title = new QLabel(s.informacionSeguridad(), dialog->card());
  dialog->setAccessibleName(title->text());
  title->setObjectName("securityInfoTitle");
  title->setTextFormat(Qt::PlainText);
  title->setWordWrap(true);
  AppTheme::setTextRole(title, TextRole::headlineSmall);
  titleRow->addWidget(title, 1);
  dialog->content()->addLayout(titleRow);
  dialog->content()->addSpacing(8);

  auto *lead = new QLabel(s.comportamientoActivacion(), dialog->card());
  lead->setTextFormat(Qt::PlainText);
  lead->setWordWrap(true);
  lead->setStyleSheet(QStringLiteral("font-weight: 700;"));
  dialog->content()->addWidget(lead);
  dialog->content()->addWidget(
      infoItem(dialog->card(), AppIcons::Icon::Timer, s.tiempoBloqueoInfo(), s.tiempoBloqueoDescripcion()));
  dialog->content()->addWidget(
      infoItem(dialog->card(), AppIcons::Icon::Fingerprint, s.biometriaInfo(), s.biometriaDescripcion()));
  dialog->content()->addWidget(infoItem(dialog->card(), AppIcons::Icon::Shield,
                                        s.desactivarSolicitarContrasenaInfo(),
                                        s.desactivarSolicitarContrasenaDescripcion()));
  // Plain text with blank-line and bullet separators makes the list, so no rich text is parsed.
  auto *box = new QLabel(s.opcionesInterconectadas() + QStringLiteral("\n\n• ") + s.logicaSeguridad1() +
                             QStringLiteral("\n\n• ") + s.logicaSeguridad2(),
                         dialog->card());
  box->setObjectName("securityInfoBox");
  box->setTextFormat(Qt::PlainText);
  box->setWordWrap(true);
  QColor tint = th.primary;
  // The box is the primary colour at 12% opacity.
  tint.setAlphaF(0.12f);
  box->setStyleSheet(
      QStringLiteral("background-color: %1; border-radius: 8px; padding: 10px; font-size: 12px;")
          .arg(AppTheme::cssColor(tint)));
  dialog->content()->addWidget(box);
  dialog->setDefaultAction(dialog->addAction(s.confirmar(), [dialog] { dialog->done(AppDialog::kYes); }));
  dialog->open();
  return dialog;
}

AppDialog *SettingsPage::showDeleteAccountDialog() {
  QPointer<SettingsPage> self(this);
  // If the page is gone, the action returns false, the same answer as a successful deletion.
  ConfirmDialog *dialog = showConfirmDialog(this, S::of().confirmarEliminarCuenta(),
                                            {.mainAction =
                                                 [self](const QString &typed) {
                                                   // True tells the dialog that the password was wrong.
                                                   return self && !self->eliminarCuenta(typed);
                                                 },
                                             .needTextField = true});
  // Enter in the password confirms, as the button does.
  dialog->passwordField()->setSubmits(dialog->confirmButton());
  return dialog;
}

bool SettingsPage::eliminarCuenta(const QString &password) {
  // A false result from deleteAccount returns here with nothing shown or changed; the dialog
  // decides what to say.
  if (!accountService_.deleteAccount(password.toStdString(), storesOf(this)))
    return false;
  SnackBar::show(S::of().cuentaEliminada(), SnackBar::kClipboardMs);
  // With no navigator, the message still shows but the page does not change.
  if (Navigator *nav = Navigator::of(this))
    nav->replaceAll(PageRoutes::splashScreen());
  return true;
}

// Looks up a theme choice by key; an unknown key returns null.
QAbstractButton *SettingsPage::themeButton(const QString &name) const {
  for (QAbstractButton *b : themes_)
    if (static_cast<RoundChoice *>(b)->key() == name)
      return b;
  return nullptr;
}

// The same lookup for the language flags.
QAbstractButton *SettingsPage::flagButton(const QString &code) const {
  for (QAbstractButton *b : flags_)
    if (static_cast<RoundChoice *>(b)->key() == code)
      return b;
  return nullptr;
}
