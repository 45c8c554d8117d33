#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPalette>
#include <QString>
#include <array>

class QApplication;
class QCalendarWidget;
class QWidget;

// The text styles of the theme, by Material role.
enum class TextRole {
  displayLarge,
  displayMedium,
  displaySmall,
  headlineLarge,
  headlineMedium,
  headlineSmall,
  titleLarge,
  titleMedium,
  titleSmall,
  bodyLarge,
  bodyMedium,
  bodySmall,
  labelLarge,
  labelMedium,
  labelSmall,
};
constexpr int kTextRoleCount = 15;
const char *textRoleName(TextRole role);

struct TextStyle {
  int size = 0; // logical pixels
  int weight = 400;
  QColor color;
};

// A complete theme: the colour scheme, the text styles and the colours of
// the controls. Everything a screen paints comes from here.
struct ThemeData {
  bool dark = false;

  // Colour scheme.
  QColor primary, onPrimary, secondary, onSecondary, error, onError;
  QColor surface, onSurface, surfaceContainer, onSurfaceVariant, background, onBackground;

  std::array<TextStyle, kTextRoleCount> text;
  const TextStyle &textStyle(TextRole role) const { return text[static_cast<int>(role)]; }

  // Controls.
  QColor appBarBackground, appBarForeground;
  // Filled buttons: the fill, its label, and the fill while hovered or
  // focused and while pressed (moved away from the label, so it still reads).
  QColor raisedButtonBackground, raisedButtonForeground, raisedButtonHover, raisedButtonPressed;
  QColor textButtonForeground, textButtonBackground;
  QColor outlinedButtonForeground;
  QColor fieldFill, fieldLabel, fieldHint, fieldError, fieldOutline, fieldFocusedOutline;
  QColor cardColor, cardShadow;
  QColor iconColor;
  QColor divider;
  QColor messageBackground, messageText;
  QColor menuColor;
  QColor fabBackground, fabForeground;
  QColor checkBoxFill, checkBoxTick, checkBoxBorder;
  QColor switchThumbOn, switchThumbOff, switchTrackOn, switchTrackOff;
  QColor sliderActive, sliderInactive, sliderOverlay, sliderLabel, sliderLabelText;
  QColor progress, progressTrack;
  QColor navBackground, navSelected, navUnselected;
  QColor drawerBackground, scrim;
  // Text in the accent on the theme's surfaces (titles, headers, links, text
  // buttons, a focused field's label): the accent itself where it reads, else
  // its nearest readable tone.
  QColor accentText;
  // Icons and marks in the accent (focus rings, a focused field's outline and
  // cursor, selected swatches): 3:1 on the surfaces and on the accent's own
  // tints over them, the accent itself where it reaches that.
  QColor accentMark;
  // The conflict page's marks of a decided entry (its dots, the chosen
  // choice's outline): the secondary colour at 3:1 on the cards.
  QColor decidedMark;
  // The conflict page's mark of an entry not decided yet.
  QColor undecidedMark;

  // The widget palette of the theme and the one style sheet of the application.
  QPalette palette() const;
  QString styleSheet() const;
};

// Tells the elements that paint or tint themselves that the theme changed.
class ThemeNotifier : public QObject {
  Q_OBJECT
signals:
  void changed();
};

// The two theme builders; pure, the same accent gives the same theme.
namespace AppTheme {
ThemeData lightTheme(const QColor &accent);
ThemeData darkTheme(const QColor &accent);

// The theme the application shows now (light of the default accent until
// the root view applies one). Custom-painted elements read their colours here.
const ThemeData &current();
// Makes `theme` current: palette, style sheet and repaint of every widget.
void apply(const ThemeData &theme);
ThemeNotifier &notifier();

// Gives a label (or any widget) a text style of the theme.
void setTextRole(QWidget *widget, TextRole role);
// Paints a plain widget's background in a colour of the theme: "surface",
// "surfaceContainer" or "background".
void setSurface(QWidget *widget, const char *surface);

// The date picker in the theme and the interface language: the month and the
// year readable on its bar, day names in the language.
void styleDatePicker(QCalendarWidget *calendar);

// WCAG contrast ratio of `foreground` (composited when translucent) over an
// opaque `background`, from 1 to 21.
double contrastRatio(const QColor &foreground, const QColor &background);
// `color` when it reaches `minRatio` over every one of `backgrounds`; else the
// tone of its hue (lighter or darker, alpha kept) nearest to it that does.
QColor readableTone(const QColor &color, const QList<QColor> &backgrounds, double minRatio);
// A filled button's colours: the label as tabled, else the dark text, where
// one reads on `fill`; where neither does, the fill takes the nearest tone of
// its hue on which one of them reads (whichever needs the smaller move).
struct Filled {
  QColor fill, label, hover, pressed;
};
Filled filled(const QColor &label, const QColor &fill);

// The ratios a text needs: 4.5, and 3 for large titles (24 px, or 19 px bold).
constexpr double kTextContrast = 4.5;
constexpr double kLargeTextContrast = 3.0;
// The ratio an icon or a mark that carries meaning needs.
constexpr double kMarkContrast = 3.0;
bool isLargeText(int pixelSize, int weight);

// "#AARRGGBB" / "rgba(...)" text for style sheets.
QString cssColor(const QColor &c);
} // namespace AppTheme
