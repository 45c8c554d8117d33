#include "ui/app_style.h"

#include "ui/app_sizes.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLocale>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

QColor argb(quint32 v) {
  return QColor::fromRgba(v);
}

QColor withAlpha(QColor c, double opacity) {
  c.setAlphaF(static_cast<float>(opacity));
  return c;
}

// Sizes and weights are shared; `accent` marks the roles drawn in the accent.
struct TextRow {
  int size;
  int weight;
  bool accent;
};
constexpr std::array<TextRow, kTextRoleCount> kTextRows{{
    {28, 700, true},  // displayLarge
    {24, 700, true},  // displayMedium
    {20, 700, true},  // displaySmall
    {18, 600, true},  // headlineLarge
    {16, 600, true},  // headlineMedium
    {14, 600, true},  // headlineSmall
    {14, 500, true},  // titleLarge
    {12, 500, true},  // titleMedium
    {10, 500, true},  // titleSmall
    {14, 400, false}, // bodyLarge
    {12, 400, false}, // bodyMedium
    {10, 400, false}, // bodySmall
    {12, 500, true},  // labelLarge
    {10, 500, true},  // labelMedium
    {8, 500, false},  // labelSmall
}};

// The colours that differ between the two themes.
struct Tones {
  bool dark;
  quint32 on;        // text on accent and on surfaces
  quint32 surface;   // also title bar, messages, cards (dark)
  quint32 container; // surface container, drawer
  quint32 background;
  quint32 onBackground;
  quint32 body;     // bodyLarge / bodyMedium, field labels
  quint32 raisedFg; // raised buttons, floating action button, slider label text
  quint32 textButtonBg;
  quint32 fieldFill;
  quint32 card; // cards, pop-up menus, bottom navigation bar
  quint32 cardShadow;
  quint32 line; // dividers, inactive tracks
};

constexpr quint32 kMuted = 0xB2F5F5F5;
// The accent's state layers over text, outlined and tool buttons.
constexpr double kHoverLayer = 0.08;
constexpr double kPressedLayer = 0.12;
// Every tint of the accent that icons and marks in the accent stand on: the
// state layers, tinted discs (0.14, 0.20), a pressed round button (0.16) and
// the selected tab's pill (0.20 light, 0.28 dark).
constexpr double kTints[] = {kHoverLayer, kPressedLayer, 0.14, 0.16, 0.20, 0.28};
constexpr quint32 kError = 0xFFC94040;
constexpr quint32 kFixedDarkSecondary = 0xFF76ABAE;
constexpr quint32 kDarkText = 0xFF222831;
constexpr quint32 kBand = 0xFF222831; // the conflict page's undecided mark, as it was

// WCAG relative luminance of an opaque colour.
double luminance(const QColor &c) {
  const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

QColor composite(const QColor &fg, const QColor &bg) {
  const double a = fg.alphaF();
  return QColor::fromRgbF(static_cast<float>(fg.redF() * a + bg.redF() * (1 - a)),
                          static_cast<float>(fg.greenF() * a + bg.greenF() * (1 - a)),
                          static_cast<float>(fg.blueF() * a + bg.blueF() * (1 - a)));
}

// A text on a fill of the accent (or another colour): the tabled colour where
// it reads, else the dark text where that reads (a light accent), else the
// nearest readable tone of whichever of the two needs the smaller change.
QColor onFill(const QColor &text, const QColor &fill) {
  using AppTheme::contrastRatio;
  if (contrastRatio(text, fill) >= AppTheme::kTextContrast)
    return text;
  const QColor dark = argb(kDarkText);
  if (contrastRatio(dark, fill) >= AppTheme::kTextContrast)
    return dark;
  return AppTheme::readableTone(text, {fill}, AppTheme::kTextContrast);
}

ThemeData build(const QColor &accent, const Tones &t) {
  ThemeData th;
  th.dark = t.dark;
  th.primary = accent;
  th.onPrimary = onFill(argb(t.on), accent);
  th.secondary = t.dark ? argb(kFixedDarkSecondary) : accent;
  th.onSecondary = onFill(argb(t.on), th.secondary);
  th.error = argb(kError);
  th.onError = onFill(argb(t.on), th.error);
  th.surface = argb(t.surface);
  th.onSurface = argb(t.on);
  th.surfaceContainer = argb(t.container);
  th.onSurfaceVariant = argb(t.on);
  th.background = argb(t.background);
  th.onBackground = argb(t.onBackground);

  // Every text reads on every surface it is shown on.
  const QList<QColor> surfaces = {argb(t.surface), argb(t.container), argb(t.background),
                                  argb(t.card),    argb(t.fieldFill), argb(t.textButtonBg)};
  const auto readable = [&](const QColor &c, double ratio = AppTheme::kTextContrast) {
    return AppTheme::readableTone(c, surfaces, ratio);
  };
  const QColor accentText = readable(accent);
  const QColor muted = readable(argb(kMuted));
  for (int i = 0; i < kTextRoleCount; ++i) {
    const auto &row = kTextRows[i];
    QColor color = row.accent ? accent : argb(t.body);
    if (i == static_cast<int>(TextRole::bodySmall) || i == static_cast<int>(TextRole::labelSmall))
      color = argb(kMuted);
    const double ratio =
        AppTheme::isLargeText(row.size, row.weight) ? AppTheme::kLargeTextContrast : AppTheme::kTextContrast;
    th.text[i] = {row.size, row.weight, readable(color, ratio)};
  }
  th.accentText = accentText;
  // Marks stand on the surfaces and on the accent's tints over them: hover
  // and pressed layers, tinted discs and pills (checked a little stronger,
  // as blending in 8-bit channels rounds the tint).
  QList<QColor> tinted = surfaces;
  for (const QColor &bg : surfaces)
    for (double opacity : kTints)
      tinted.append(QColor::fromRgba(composite(withAlpha(accent, opacity + 0.02), bg).rgba()));
  th.accentMark = AppTheme::readableTone(accent, tinted, AppTheme::kMarkContrast);

  th.appBarBackground = argb(t.surface);
  th.appBarForeground = accentText;
  const AppTheme::Filled raised = AppTheme::filled(argb(t.raisedFg), accent);
  th.raisedButtonBackground = raised.fill;
  th.raisedButtonForeground = raised.label;
  th.raisedButtonHover = raised.hover;
  th.raisedButtonPressed = raised.pressed;
  // Text and outlined buttons: the accent text also reads on their hover and
  // pressed layers (the accent at 8 % and 12 % over what lies behind; checked
  // a little stronger, as blending in 8-bit channels rounds the layer).
  QList<QColor> layered = surfaces;
  for (const QColor &bg : surfaces)
    for (double opacity : {kHoverLayer, kPressedLayer})
      layered.append(QColor::fromRgba(composite(withAlpha(accent, opacity + 0.02), bg).rgba()));
  const QColor buttonText = AppTheme::readableTone(accentText, layered, AppTheme::kTextContrast);
  th.textButtonForeground = buttonText;
  th.textButtonBackground = argb(t.textButtonBg);
  th.outlinedButtonForeground = buttonText;
  th.fieldFill = argb(t.fieldFill);
  th.fieldLabel = readable(argb(t.body));
  th.fieldHint = muted;
  th.fieldError = readable(argb(kError));
  th.fieldOutline = argb(0xFF555555);
  th.fieldFocusedOutline = th.accentMark;
  th.cardColor = argb(t.card);
  th.cardShadow = argb(t.cardShadow);
  th.iconColor = th.accentMark;
  th.divider = argb(t.line);
  th.messageBackground = argb(t.surface);
  th.messageText = AppTheme::readableTone(argb(t.on), {argb(t.surface)}, AppTheme::kTextContrast);
  th.menuColor = argb(t.card);
  th.fabBackground = raised.fill;
  th.fabForeground = raised.label;
  // A check box's fill, a switch's thumb, a slider's handle and a spinner
  // say a state: each stands out at 3:1 from what lies behind it.
  th.checkBoxFill = th.accentMark;
  th.checkBoxTick = onFill(argb(t.on), th.accentMark);
  th.checkBoxBorder = th.accentMark;
  th.switchThumbOn = th.accentMark;
  th.switchThumbOff = argb(kMuted);
  th.switchTrackOn = withAlpha(accent, 0.5);
  th.switchTrackOff = argb(t.line);
  th.sliderActive = th.accentMark;
  th.sliderInactive = argb(t.line);
  th.sliderOverlay = withAlpha(accent, 0.2);
  th.sliderLabel = th.accentMark;
  th.sliderLabelText = onFill(argb(t.raisedFg), th.accentMark);
  th.progress = th.accentMark;
  th.progressTrack = argb(t.line);
  th.navBackground = argb(t.card);
  // The selected tab's label on the bar, its icon on the tinted pill.
  const QColor pill =
      QColor::fromRgba(composite(withAlpha(accent, (t.dark ? 0.28 : 0.20) + 0.02), argb(t.card)).rgba());
  th.navSelected = AppTheme::readableTone(accent, {argb(t.card), pill}, AppTheme::kTextContrast);
  th.navUnselected = AppTheme::readableTone(argb(kMuted), {argb(t.card)}, AppTheme::kTextContrast);
  th.drawerBackground = argb(t.container);
  th.scrim = withAlpha(QColor(Qt::black), 0.54);
  // A mark, not a text: it needs 3:1 on the cards it sits on.
  th.undecidedMark = AppTheme::readableTone(argb(kBand), {argb(t.card)}, AppTheme::kMarkContrast);
  // Also on the band of a differing row (the secondary colour at 15 %).
  const QColor band = QColor::fromRgba(composite(withAlpha(th.secondary, 0.17), argb(t.card)).rgba());
  th.decidedMark = AppTheme::readableTone(th.secondary, {argb(t.card), band}, AppTheme::kMarkContrast);
  return th;
}

// Fusion, except that text editors marked "ownCursor" draw their cursor
// themselves (in the primary colour).
class AppProxyStyle : public QProxyStyle {
public:
  AppProxyStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
  int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override {
    if (metric == PM_TextCursorWidth && widget && widget->property("ownCursor").toBool())
      return 0;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
  int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                QStyleHintReturn *data) const override {
    if (hint == SH_LineEdit_PasswordCharacter)
      return 0x2022; // a bullet, lighter than the default disc
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

ThemeData &currentTheme() {
  static ThemeData theme = AppTheme::lightTheme(QColor::fromRgba(0xFF76ABAE));
  return theme;
}

} // namespace

// The assets live in a static library: their registration must be asked for.
static void initAssets() {
  Q_INIT_RESOURCE(assets);
}

const char *textRoleName(TextRole role) {
  static const char *const names[kTextRoleCount] = {
      "displayLarge",  "displayMedium", "displaySmall", "headlineLarge", "headlineMedium",
      "headlineSmall", "titleLarge",    "titleMedium",  "titleSmall",    "bodyLarge",
      "bodyMedium",    "bodySmall",     "labelLarge",   "labelMedium",   "labelSmall"};
  return names[static_cast<int>(role)];
}

namespace AppTheme {

ThemeData lightTheme(const QColor &accent) {
  return build(accent, Tones{false, 0xFF222831, 0xFFF6F8FA, 0xFFF0F4F8, 0xFFFFFFFF, 0xFF000000, 0xFF31363F,
                             0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFE8ECF1, 0xFFD1D9E6, 0xFFD1D9E6});
}

ThemeData darkTheme(const QColor &accent) {
  return build(accent, Tones{true, 0xFFE3E3E3, 0xFF31363F, 0xFF222831, 0xFF121212, 0xFFFFFFFF, 0xFFE3E3E3,
                             0xFFE3E3E3, 0xFF31363F, 0xFF2A2F36, 0xFF31363F, 0xFF1A1D23, 0xFFE8ECF1});
}

double contrastRatio(const QColor &foreground, const QColor &background) {
  const double a = luminance(composite(foreground, background)) + 0.05;
  const double b = luminance(background) + 0.05;
  return a > b ? a / b : b / a;
}

QColor readableTone(const QColor &color, const QList<QColor> &backgrounds, double minRatio) {
  const auto worst = [&](const QColor &c) {
    double ratio = 21;
    for (const QColor &bg : backgrounds)
      ratio = std::min(ratio, contrastRatio(c, bg));
    return ratio;
  };
  if (worst(color) >= minRatio)
    return color;
  float h = 0, sat = 0, l = 0, a = 0;
  color.getHslF(&h, &sat, &l, &a);
  // Out from the colour's own lightness in small steps, both ways; the first
  // tone that reads is the nearest.
  QColor best = color;
  double bestRatio = worst(color);
  for (int step = 1; step <= 1000; ++step) {
    for (int sign : {-1, 1}) {
      const double tone = l + sign * step / 1000.0;
      if (tone < 0 || tone > 1)
        continue;
      // In 8-bit channels, as it is painted and written in style sheets.
      const QColor candidate = QColor::fromRgba(QColor::fromHslF(h, sat, static_cast<float>(tone), a).rgba());
      const double ratio = worst(candidate);
      if (ratio >= minRatio)
        return candidate;
      if (ratio > bestRatio) {
        best = candidate;
        bestRatio = ratio;
      }
    }
  }
  return best;
}

void styleDatePicker(QCalendarWidget *calendar) {
  const ThemeData &th = current();
  // The language the catalogue was loaded in (it sets the default locale).
  calendar->setLocale(QLocale());
  calendar->setFirstDayOfWeek(QLocale().firstDayOfWeek());
  // The bar is the primary colour; the application's tool-button rule would
  // paint the month and year buttons in it too.
  calendar->setStyleSheet(
      QStringLiteral("QCalendarWidget QWidget#qt_calendar_navigationbar { background-color: %1; }"
                     "QCalendarWidget QToolButton { color: %2; font-weight: 600; padding: 2px 8px; }"
                     "QCalendarWidget QToolButton::menu-indicator { image: none; width: 0px; }"
                     "QCalendarWidget QSpinBox { color: %3; background-color: %4; }"
                     "QCalendarWidget QMenu { color: %3; }")
          .arg(cssColor(th.primary), cssColor(th.onPrimary), cssColor(th.onSurface), cssColor(th.fieldFill)));
}

Filled filled(const QColor &label, const QColor &fill) {
  const QColor dark = argb(kDarkText);
  std::optional<Filled> best;
  double bestMove = 2;
  for (const QColor &text : {label, dark}) {
    const QColor tone = readableTone(fill, {text}, kTextContrast);
    if (contrastRatio(text, tone) < kTextContrast)
      continue;
    const double move = std::abs(tone.lightnessF() - fill.lightnessF());
    // The fill as it is wins at once; otherwise the smaller move.
    if (tone.rgba() == fill.rgba() || move < bestMove) {
      best = Filled{tone, text, {}, {}};
      bestMove = tone.rgba() == fill.rgba() ? -1 : move;
    }
    if (bestMove < 0)
      break;
  }
  if (!best)
    best = Filled{fill, readableTone(label, {fill}, kTextContrast), {}, {}};
  // The state layers move the fill away from the label: towards white under
  // a dark label, towards black under a light one.
  const QColor away = luminance(best->label) < luminance(best->fill) ? QColor(Qt::white) : QColor(Qt::black);
  const auto layered = [&](double opacity) {
    return QColor::fromRgba(composite(withAlpha(away, opacity), best->fill).rgba());
  };
  best->hover = layered(0.08);
  best->pressed = layered(0.16);
  return *best;
}

bool isLargeText(int pixelSize, int weight) {
  return pixelSize >= 24 || (pixelSize >= 19 && weight >= 600);
}

QString cssColor(const QColor &c) {
  if (c.alpha() == 255)
    return c.name(QColor::HexRgb);
  return QStringLiteral("rgba(%1, %2, %3, %4)")
      .arg(c.red())
      .arg(c.green())
      .arg(c.blue())
      .arg(QString::number(c.alphaF(), 'f', 3));
}

const ThemeData &current() {
  return currentTheme();
}

ThemeNotifier &notifier() {
  static ThemeNotifier n;
  return n;
}

void apply(const ThemeData &theme) {
  currentTheme() = theme;
  if (!qApp)
    return;
  static bool styled = false;
  if (!styled) {
    styled = true;
    initAssets();
    QApplication::setStyle(new AppProxyStyle);
  }
  QApplication::setPalette(theme.palette());
  qApp->setStyleSheet(theme.styleSheet());
  emit notifier().changed();
}

void setTextRole(QWidget *widget, TextRole role) {
  widget->setProperty("textRole", QString::fromLatin1(textRoleName(role)));
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
}

void setSurface(QWidget *widget, const char *surface) {
  widget->setAttribute(Qt::WA_StyledBackground, true);
  widget->setProperty("surface", QString::fromLatin1(surface));
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
}

} // namespace AppTheme

QPalette ThemeData::palette() const {
  QPalette p;
  const QColor disabledText = withAlpha(onSurface, 0.38);
  p.setColor(QPalette::Window, surface);
  p.setColor(QPalette::WindowText, onSurface);
  p.setColor(QPalette::Base, fieldFill);
  p.setColor(QPalette::AlternateBase, surfaceContainer);
  p.setColor(QPalette::ToolTipBase, messageBackground);
  p.setColor(QPalette::ToolTipText, messageText);
  p.setColor(QPalette::PlaceholderText, fieldHint);
  p.setColor(QPalette::Text, textStyle(TextRole::bodyLarge).color);
  p.setColor(QPalette::Button, surface);
  p.setColor(QPalette::ButtonText, accentText);
  p.setColor(QPalette::BrightText, error);
  p.setColor(QPalette::Highlight, primary);
  p.setColor(QPalette::HighlightedText, onPrimary);
  p.setColor(QPalette::Link, accentText);
  p.setColor(QPalette::LinkVisited, accentText);
  p.setColor(QPalette::Light, surface.lighter(115));
  p.setColor(QPalette::Midlight, surface.lighter(105));
  p.setColor(QPalette::Mid, divider);
  p.setColor(QPalette::Dark, cardShadow);
  p.setColor(QPalette::Shadow, cardShadow.darker(150));
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, disabledText);
  return p;
}

QString ThemeData::styleSheet() const {
  using AppTheme::cssColor;
  const QString accent = cssColor(primary);
  const QString onSurf = cssColor(onSurface);
  const QString disabledBg = cssColor(withAlpha(onSurface, 0.12));
  const QString disabledFg = cssColor(withAlpha(onSurface, 0.38));
  const QString hover = cssColor(withAlpha(primary, kHoverLayer));
  const QString pressed = cssColor(withAlpha(primary, kPressedLayer));
  const QString check =
      dark ? QStringLiteral(":/assets/check_dark.svg") : QStringLiteral(":/assets/check_light.svg");

  QString s;
  s += QStringLiteral("QWidget { font-size: 14px; }\n");
  s += QStringLiteral("QWidget[surface=\"surface\"] { background-color: %1; }\n").arg(cssColor(surface));
  s += QStringLiteral("QWidget[surface=\"surfaceContainer\"] { background-color: %1; }\n")
           .arg(cssColor(surfaceContainer));
  s +=
      QStringLiteral("QWidget[surface=\"background\"] { background-color: %1; }\n").arg(cssColor(background));

  for (int i = 0; i < kTextRoleCount; ++i) {
    const TextStyle &t = text[i];
    s += QStringLiteral("*[textRole=\"%1\"] { font-size: %2px; font-weight: %3; color: %4; }\n")
             .arg(QLatin1String(textRoleName(static_cast<TextRole>(i))))
             .arg(t.size)
             .arg(t.weight)
             .arg(cssColor(t.color));
  }

  // Raised buttons are the default push button.
  s += QStringLiteral("QPushButton { background-color: %1; color: %2; border: none; border-radius: %3px;"
                      " font-size: 14px; font-weight: 700; padding: 9px 24px; min-height: 22px; }\n"
                      "QPushButton:hover { background-color: %4; }\n"
                      "QPushButton:pressed { background-color: %5; }\n"
                      "QPushButton:disabled { background-color: %6; color: %7; }\n")
           .arg(cssColor(raisedButtonBackground), cssColor(raisedButtonForeground))
           .arg(AppSizes::kRaisedButtonRadius)
           .arg(cssColor(raisedButtonHover), cssColor(raisedButtonPressed), disabledBg, disabledFg);
  s += QStringLiteral("QPushButton[variant=\"text\"] { background-color: %1; color: %2; border-radius: %3px;"
                      " font-weight: 500; padding: 9px 12px; }\n"
                      "QPushButton[variant=\"text\"]:hover { background-color: %4; }\n"
                      "QPushButton[variant=\"text\"]:pressed { background-color: %5; }\n")
           .arg(cssColor(textButtonBackground), cssColor(textButtonForeground))
           .arg(AppSizes::kTextButtonRadius)
           .arg(hover, pressed);
  s += QStringLiteral("QPushButton[variant=\"outlined\"] { background-color: transparent; color: %1;"
                      " border: 1px solid %1; border-radius: %2px; font-weight: 500; }\n"
                      "QPushButton[variant=\"outlined\"]:hover { background-color: %3; }\n"
                      "QPushButton[variant=\"outlined\"]:pressed { background-color: %4; }\n")
           .arg(cssColor(outlinedButtonForeground))
           .arg(AppSizes::kOutlinedButtonRadius)
           .arg(hover, pressed);
  s += QStringLiteral(
           "QToolButton { background: transparent; border: none; border-radius: 20px; color: %1; }\n"
           "QToolButton:hover { background-color: %2; }\n"
           "QToolButton:pressed { background-color: %3; }\n")
           .arg(cssColor(accentText), hover, pressed);

  // Plain text fields (the form fields draw their own box).
  s += QStringLiteral("QLineEdit, QPlainTextEdit, QTextEdit { background-color: %1; color: %2;"
                      " border: 1px solid %3; border-radius: %4px; padding: 8px 12px;"
                      " selection-background-color: %5; selection-color: %6; font-size: 14px; }\n"
                      "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus { border: 2px solid %7;"
                      " padding: 7px 11px; }\n"
                      "QLineEdit[bare=\"true\"], QLineEdit[bare=\"true\"]:focus { background: transparent;"
                      " border: none; padding: 0px; }\n")
           .arg(cssColor(fieldFill), cssColor(textStyle(TextRole::bodyLarge).color), cssColor(fieldOutline))
           .arg(AppSizes::kFieldRadius)
           .arg(accent, cssColor(onPrimary), cssColor(accentMark));

  s += QStringLiteral("QMenu { background-color: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
                      " padding: 6px 0px; }\n"
                      "QMenu::item { padding: 8px 24px 8px 16px; background: transparent; }\n"
                      "QMenu::item:selected { background-color: %5; }\n"
                      "QMenu::item:disabled { color: %6; }\n"
                      "QMenu::separator { height: 1px; background: %7; margin: 6px 0px; }\n")
           .arg(cssColor(menuColor), onSurf, cssColor(divider))
           .arg(AppSizes::kMenuRadius)
           .arg(pressed, disabledFg, cssColor(divider));
  // Combo boxes open a plain list, which shows the current item selected
  // (the menu-like list marks it with a bare frame only).
  s +=
      QStringLiteral("QComboBox { combobox-popup: 0; }\n"
                     "QComboBox QAbstractItemView { selection-background-color: %1; selection-color: %2; }\n")
          .arg(accent, cssColor(onPrimary));
  s += QStringLiteral("QToolTip { background-color: %1; color: %2; border: 1px solid %3; border-radius: 4px;"
                      " padding: 4px 8px; font-size: 12px; }\n")
           .arg(cssColor(messageBackground), cssColor(messageText), cssColor(divider));
  s += QStringLiteral("QDialog { background-color: %1; }\n").arg(cssColor(surface));
  s += QStringLiteral("QLabel#fieldErrorText { color: %1; font-size: 11px; background: transparent; }\n")
           .arg(cssColor(fieldError));
  s += QStringLiteral("QLabel#snackBarText { color: %1; font-size: 12px; background: transparent; }\n")
           .arg(cssColor(messageText));

  s += QStringLiteral(
           "QCheckBox { color: %1; spacing: 10px; }\n"
           "QCheckBox::indicator { width: 16px; height: 16px; border: 2px solid %2; border-radius: %3px;"
           " background: transparent; }\n"
           "QCheckBox::indicator:checked { background-color: %2; image: url(%4); }\n"
           "QCheckBox::indicator:disabled { border-color: %5; }\n")
           .arg(onSurf, cssColor(checkBoxBorder))
           .arg(AppSizes::kCheckBoxRadius)
           .arg(check, disabledFg);

  s +=
      QStringLiteral("QProgressBar { background-color: %1; border: none; border-radius: 2px; max-height: 4px;"
                     " color: transparent; }\n"
                     "QProgressBar::chunk { background-color: %2; border-radius: 2px; }\n")
          .arg(cssColor(progressTrack), cssColor(progress));
  s += QStringLiteral(
           "QSlider::groove:horizontal { height: 4px; background: %1; border-radius: 2px; }\n"
           "QSlider::sub-page:horizontal { background: %2; border-radius: 2px; }\n"
           "QSlider::handle:horizontal { background: %2; width: 20px; height: 20px; margin: -8px 0px;"
           " border-radius: 10px; }\n"
           "QSlider::handle:horizontal:hover { border: 6px solid %3; margin: -14px -6px; }\n")
           .arg(cssColor(sliderInactive), cssColor(sliderActive), cssColor(sliderOverlay));

  s += QStringLiteral(
           "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }\n"
           "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }\n"
           "QScrollBar::handle:vertical { background: %1; border-radius: 2px; min-height: 32px; }\n"
           "QScrollBar:horizontal { background: transparent; height: 8px; margin: 2px; }\n"
           "QScrollBar::handle:horizontal { background: %1; border-radius: 2px; min-width: 32px; }\n"
           "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }\n"
           "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }\n")
           .arg(cssColor(withAlpha(onSurface, 0.3)));
  s += QStringLiteral("QFrame[frameShape=\"4\"] { color: %1; background: %1; border: none;"
                      " max-height: 1px; }\n")
           .arg(cssColor(divider));
  return s;
}
