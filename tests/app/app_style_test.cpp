/*
 * Checks the theme tables for one accent: the light and dark colour roles, the text styles' sizes,
 * weights and colours, and the palette and style sheet built from a theme. Each row carries its
 * role's name, so a failed expectation says which role and which theme differed.
 */
#include "utils/app_style.h"

#include <gtest/gtest.h>

namespace {
const QColor kAccent = QColor::fromRgba(0xFFE57373);
QColor c(quint32 v) {
  return QColor::fromRgba(v);
}
} // namespace

TEST(AppTheme, ColourRolesFollowTheAccentAsTabled) {
  const ThemeData light = AppTheme::lightTheme(kAccent);
  const ThemeData dark = AppTheme::darkTheme(kAccent);
  struct Row {
    const char *role;
    // A pointer to member lets one loop read any colour role from either theme.
    QColor ThemeData::*field;
    QColor light, dark;
  };
  const Row rows[] = {
      {"primary", &ThemeData::primary, kAccent, kAccent},
      {"onPrimary", &ThemeData::onPrimary, c(0xFF222831), c(0xFFE3E3E3)},
      {"secondary", &ThemeData::secondary, kAccent, c(0xFF76ABAE)}, // dark keeps its own
      {"error", &ThemeData::error, c(0xFFC94040), c(0xFFC94040)},
      {"surface", &ThemeData::surface, c(0xFFF6F8FA), c(0xFF31363F)},
      {"surfaceContainer", &ThemeData::surfaceContainer, c(0xFFF0F4F8), c(0xFF222831)},
      {"background", &ThemeData::background, c(0xFFFFFFFF), c(0xFF121212)},
      {"onBackground", &ThemeData::onBackground, c(0xFF000000), c(0xFFFFFFFF)},
      {"fieldFill", &ThemeData::fieldFill, c(0xFFFFFFFF), c(0xFF2A2F36)},
      {"cardColor", &ThemeData::cardColor, c(0xFFE8ECF1), c(0xFF31363F)},
      {"cardShadow", &ThemeData::cardShadow, c(0xFFD1D9E6), c(0xFF1A1D23)},
      {"divider", &ThemeData::divider, c(0xFFD1D9E6), c(0xFFE8ECF1)},
      {"messageBackground", &ThemeData::messageBackground, c(0xFFF6F8FA), c(0xFF31363F)},
      {"raisedButtonForeground", &ThemeData::raisedButtonForeground, c(0xFFFFFFFF), c(0xFFE3E3E3)},
      {"switchTrackOn", &ThemeData::switchTrackOn, c(0x80E57373), c(0x80E57373)}, // accent at half opacity
      {"switchThumbOff", &ThemeData::switchThumbOff, c(0xB2F5F5F5), c(0xB2F5F5F5)},
      {"drawerBackground", &ThemeData::drawerBackground, c(0xFFF0F4F8), c(0xFF222831)},
  };
  for (const Row &r : rows) {
    // Colours compare by rgba(), so alpha counts too: the same RGB at a different opacity fails.
    EXPECT_EQ((light.*r.field).rgba(), r.light.rgba()) << "light " << r.role;
    EXPECT_EQ((dark.*r.field).rgba(), r.dark.rgba()) << "dark " << r.role;
  }
  EXPECT_FALSE(light.dark);
  EXPECT_TRUE(dark.dark);
}

TEST(AppTheme, TextStylesShareSizesAndColourTheAccentRoles) {
  const ThemeData light = AppTheme::lightTheme(kAccent);
  const ThemeData dark = AppTheme::darkTheme(kAccent);
  struct Row {
    TextRole role;
    int size, weight;
    QColor light, dark;
  };
  const Row rows[] = {
      {TextRole::displayLarge, 28, 700, kAccent, kAccent},
      {TextRole::headlineMedium, 16, 600, kAccent, kAccent},
      {TextRole::titleSmall, 10, 500, kAccent, kAccent},
      {TextRole::bodyLarge, 14, 400, c(0xFF31363F), c(0xFFE3E3E3)},
      {TextRole::bodyMedium, 12, 400, c(0xFF31363F), c(0xFFE3E3E3)},
      {TextRole::bodySmall, 10, 400, c(0xB2F5F5F5), c(0xB2F5F5F5)},
      {TextRole::labelLarge, 12, 500, kAccent, kAccent},
      {TextRole::labelSmall, 8, 500, c(0xB2F5F5F5), c(0xB2F5F5F5)},
  };
  for (const Row &r : rows) {
    // Size and weight must match in both themes. Only the colour is chosen per theme, through the
    // theme's own dark flag, which the first test checks.
    for (const ThemeData *t : {&light, &dark}) {
      const TextStyle &s = t->textStyle(r.role);
      EXPECT_EQ(s.size, r.size) << textRoleName(r.role);
      EXPECT_EQ(s.weight, r.weight) << textRoleName(r.role);
      EXPECT_EQ(s.color.rgba(), (t->dark ? r.dark : r.light).rgba()) << textRoleName(r.role);
    }
  }
}

TEST(AppTheme, PaletteAndStyleSheetCarryTheThemeAndArePure) {
  const ThemeData dark = AppTheme::darkTheme(kAccent);
  const QPalette pal = dark.palette();
  // Highlight takes the accent. Window and Base match the dark theme's surface and fieldFill rows
  // in the first test.
  EXPECT_EQ(pal.color(QPalette::Highlight), kAccent);
  EXPECT_EQ(pal.color(QPalette::Window), c(0xFF31363F));
  EXPECT_EQ(pal.color(QPalette::Base), c(0xFF2A2F36));
  const QString sheet = dark.styleSheet();
  EXPECT_TRUE(sheet.contains("#e57373"));
  // A text role's rule selects widgets by their textRole property, so a widget given that role
  // takes its size, weight and colour from the sheet.
  EXPECT_TRUE(
      sheet.contains("*[textRole=\"displayLarge\"] { font-size: 28px; font-weight: 700; color: #e57373; }"));
  // Building the same theme twice gives an identical sheet, and another accent gives a different
  // one, so the sheet depends only on the theme's inputs.
  EXPECT_EQ(sheet, AppTheme::darkTheme(kAccent).styleSheet());
  EXPECT_NE(sheet, AppTheme::darkTheme(c(0xFF76ABAE)).styleSheet());
}
