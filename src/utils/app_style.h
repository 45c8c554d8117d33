#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QString>
#include <array>

class QApplication;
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
  QColor raisedButtonBackground, raisedButtonForeground;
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

// "#AARRGGBB" / "rgba(...)" text for style sheets.
QString cssColor(const QColor &c);
} // namespace AppTheme
