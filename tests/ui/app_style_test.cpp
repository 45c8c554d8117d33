/*
 * Checks the themes AppTheme derives from an accent colour. It compares tabled colour roles and
 * text styles, the palette and style sheet, and the contrast between each text or mark and what it
 * stands on, for every accent in SettingsPage::kAccentColors in light and dark. Where a tabled
 * colour misses its ratio, the theme may swap in a tone of the same hue; expectTabledOrNearestTone
 * accepts that. The painted tests render real widgets into images after AppTheme::apply and
 * compare the commonest colour with the most contrasting one. Since apply changes global styling,
 * those tests restore a light theme at the end.
 */
#include "pages/settings_page.h"
#include "pages/sync_receive_modal.h"
#include "support/wait_until.h"
#include "ui/app_style.h"
#include "widgets/app_dialog.h"
#include "widgets/bottom_nav_bar.h"
#include "widgets/circle_icon_button.h"
#include "widgets/custom_button.h"
#include "widgets/custom_form_field.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QHash>
#include <QImage>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <gtest/gtest.h>
#include <set>

namespace {
// The accent used by the tabled rows; its RGB part also reappears in switchTrackOn at alpha 0x80.
const QColor kAccent = QColor::fromRgba(0xFFE57373);
// Takes an ARGB value with alpha in the top byte, so 0x80E57373 is kAccent at about half opacity.
QColor c(quint32 v) {
  return QColor::fromRgba(v);
}

// The surfaces a text of the theme may stand on.
QList<QColor> surfaces(const ThemeData &t) {
  return {t.surface,   t.surfaceContainer,     t.background, t.cardColor,
          t.fieldFill, t.textButtonBackground, t.menuColor,  t.drawerBackground};
}

double worstRatio(const QColor &fg, const QList<QColor> &backgrounds) {
  // 21 is the top of the contrast-ratio scale, so any real background lowers it. An empty list
  // returns 21 and passes every check.
  double worst = 21;
  for (const QColor &bg : backgrounds)
    worst = std::min(worst, AppTheme::contrastRatio(fg, bg));
  return worst;
}

int hueOf(const QColor &color) {
  // Achromatic colours give a hue of -1, which is why the hue check below is skipped for
  // unsaturated tabled colours.
  return color.toHsl().hslHue();
}

// The tabled colour where it reads; else a tone of its hue that does, or the
// dark text on a light fill.
void expectTabledOrNearestTone(const QColor &actual, const QColor &tabled, const QList<QColor> &backgrounds,
                               double ratio, const std::string &what) {
  // If the tabled colour already reaches the ratio on every background, the theme must keep it
  // exactly, not merely some readable colour.
  if (worstRatio(tabled, backgrounds) >= ratio) {
    EXPECT_EQ(actual.rgba(), tabled.rgba()) << what << ": reads as tabled, so kept";
    return;
  }
  EXPECT_GE(worstRatio(actual, backgrounds), ratio) << what;
  // A replacement by the dark text 0xFF222831 or of a grey tabled colour has no hue to keep;
  // otherwise the hue may drift by at most 2 degrees.
  if (actual.rgba() != 0xFF222831 && tabled.toHsl().hslSaturation() > 0) {
    EXPECT_NEAR(hueOf(actual), hueOf(tabled), 2) << what << ": the same hue";
  }
  // Opacity must survive a substitution; for example, bodySmall keeps alpha 0xB2.
  EXPECT_EQ(actual.alpha(), tabled.alpha()) << what;
}
} // namespace

TEST(AppTheme, ColourRolesFollowTheAccentAsTabled) {
  const ThemeData light = AppTheme::lightTheme(kAccent);
  const ThemeData dark = AppTheme::darkTheme(kAccent);
  struct Row {
    const char *role;
    // A pointer to member lets one table row name a field that the loop reads from both themes.
    QColor ThemeData::*field;
    QColor light, dark;
  };
  const Row rows[] = {
      {"primary", &ThemeData::primary, kAccent, kAccent},
      // 0xFFE3E3E3 does not read on 0xFFE57373: the dark text does.
      {"onPrimary", &ThemeData::onPrimary, c(0xFF222831), c(0xFF222831)},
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
      {"raisedButtonForeground", &ThemeData::raisedButtonForeground, c(0xFF222831), c(0xFF222831)},
      {"switchTrackOn", &ThemeData::switchTrackOn, c(0x80E57373), c(0x80E57373)}, // accent at half opacity
      {"switchThumbOff", &ThemeData::switchThumbOff, c(0xB2F5F5F5), c(0xB2F5F5F5)},
      {"drawerBackground", &ThemeData::drawerBackground, c(0xFFF0F4F8), c(0xFF222831)},
  };
  for (const Row &r : rows) {
    EXPECT_EQ((light.*r.field).rgba(), r.light.rgba()) << "light " << r.role;
    EXPECT_EQ((dark.*r.field).rgba(), r.dark.rgba()) << "dark " << r.role;
  }
  // The dark flag is what the other tests use to pick a table's light or dark column.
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
    for (const ThemeData *t : {&light, &dark}) {
      const TextStyle &s = t->textStyle(r.role);
      EXPECT_EQ(s.size, r.size) << textRoleName(r.role);
      EXPECT_EQ(s.weight, r.weight) << textRoleName(r.role);
      // Large text needs only 3:1 and other text 4.5:1; isLargeText decides from size and weight.
      const double ratio = AppTheme::isLargeText(r.size, r.weight) ? 3.0 : 4.5;
      // t->dark picks which column of the row holds the tabled colour for this theme.
      expectTabledOrNearestTone(s.color, t->dark ? r.dark : r.light, surfaces(*t), ratio,
                                std::string(textRoleName(r.role)) + (t->dark ? " dark" : " light"));
    }
  }
}

TEST(AppTheme, PaletteAndStyleSheetCarryTheThemeAndArePure) {
  const ThemeData dark = AppTheme::darkTheme(kAccent);
  const QPalette pal = dark.palette();
  // The palette carries the accent as Highlight and the dark surface and field fill as Window and
  // Base.
  EXPECT_EQ(pal.color(QPalette::Highlight), kAccent);
  EXPECT_EQ(pal.color(QPalette::Window), c(0xFF31363F));
  EXPECT_EQ(pal.color(QPalette::Base), c(0xFF2A2F36));
  const QString sheet = dark.styleSheet();
  EXPECT_TRUE(sheet.contains("#e57373"));
  EXPECT_TRUE(
      sheet.contains("*[textRole=\"displayLarge\"] { font-size: 28px; font-weight: 700; color: #e57373; }"));
  // The same theme built twice gives the same sheet, and another accent changes it, so the sheet
  // depends on the accent and nothing else.
  EXPECT_EQ(sheet, AppTheme::darkTheme(kAccent).styleSheet());
  EXPECT_NE(sheet, AppTheme::darkTheme(c(0xFF76ABAE)).styleSheet());
}

TEST(AppTheme, EveryTextReadsOnItsBackgroundForEveryAccentInBothThemes) {
  struct Pair {
    const char *role;
    std::function<QColor(const ThemeData &)> text;
    std::function<QList<QColor>(const ThemeData &)> on;
    // Texts need 4.5:1 unless a row passes 3.0, as the marks below do.
    double ratio = 4.5;
  };
  std::vector<Pair> pairs = {
      {"accentText", [](const ThemeData &t) { return t.accentText; }, surfaces},
      {"appBarForeground", [](const ThemeData &t) { return t.appBarForeground; },
       [](const ThemeData &t) { return QList<QColor>{t.appBarBackground}; }},
      {"raisedButtonForeground", [](const ThemeData &t) { return t.raisedButtonForeground; },
       [](const ThemeData &t) { return QList<QColor>{t.raisedButtonBackground}; }},
      {"fabForeground", [](const ThemeData &t) { return t.fabForeground; },
       [](const ThemeData &t) { return QList<QColor>{t.fabBackground}; }},
      {"textButtonForeground", [](const ThemeData &t) { return t.textButtonForeground; },
       [](const ThemeData &t) {
         return QList<QColor>{t.textButtonBackground, t.surface};
       }},
      {"outlinedButtonForeground", [](const ThemeData &t) { return t.outlinedButtonForeground; }, surfaces},
      {"onPrimary", [](const ThemeData &t) { return t.onPrimary; },
       [](const ThemeData &t) { return QList<QColor>{t.primary}; }},
      {"onSecondary", [](const ThemeData &t) { return t.onSecondary; },
       [](const ThemeData &t) { return QList<QColor>{t.secondary}; }},
      {"onError", [](const ThemeData &t) { return t.onError; },
       [](const ThemeData &t) { return QList<QColor>{t.error}; }},
      {"onSurface", [](const ThemeData &t) { return t.onSurface; },
       [](const ThemeData &t) {
         return QList<QColor>{t.surface, t.cardColor};
       }},
      {"onSurfaceVariant", [](const ThemeData &t) { return t.onSurfaceVariant; },
       [](const ThemeData &t) { return QList<QColor>{t.surfaceContainer}; }},
      {"onBackground", [](const ThemeData &t) { return t.onBackground; },
       [](const ThemeData &t) { return QList<QColor>{t.background}; }},
      {"fieldLabel", [](const ThemeData &t) { return t.fieldLabel; }, surfaces},
      {"fieldHint", [](const ThemeData &t) { return t.fieldHint; }, surfaces},
      {"fieldError", [](const ThemeData &t) { return t.fieldError; }, surfaces},
      {"messageText", [](const ThemeData &t) { return t.messageText; },
       [](const ThemeData &t) { return QList<QColor>{t.messageBackground}; }},
      {"sliderLabelText", [](const ThemeData &t) { return t.sliderLabelText; },
       [](const ThemeData &t) { return QList<QColor>{t.sliderLabel}; }},
      {"navSelected", [](const ThemeData &t) { return t.navSelected; },
       [](const ThemeData &t) { return QList<QColor>{t.navBackground}; }},
      {"navUnselected", [](const ThemeData &t) { return t.navUnselected; },
       [](const ThemeData &t) { return QList<QColor>{t.navBackground}; }},
      {"palette ButtonText", [](const ThemeData &t) { return t.palette().color(QPalette::ButtonText); },
       [](const ThemeData &t) { return QList<QColor>{t.palette().color(QPalette::Button)}; }},
      {"palette HighlightedText",
       [](const ThemeData &t) { return t.palette().color(QPalette::HighlightedText); },
       [](const ThemeData &t) { return QList<QColor>{t.palette().color(QPalette::Highlight)}; }},
      // Marks, not texts: 3:1 on what they are drawn on.
      {"undecidedMark", [](const ThemeData &t) { return t.undecidedMark; },
       [](const ThemeData &t) { return QList<QColor>{t.cardColor}; }, 3.0},
      {"decidedMark", [](const ThemeData &t) { return t.decidedMark; },
       [](const ThemeData &t) { return QList<QColor>{t.cardColor}; }, 3.0},
      {"accentMark", [](const ThemeData &t) { return t.accentMark; }, surfaces, 3.0},
      {"iconColor", [](const ThemeData &t) { return t.iconColor; }, surfaces, 3.0},
      {"fieldFocusedOutline", [](const ThemeData &t) { return t.fieldFocusedOutline; }, surfaces, 3.0},
      {"checkBoxFill", [](const ThemeData &t) { return t.checkBoxFill; }, surfaces, 3.0},
      {"checkBoxTick", [](const ThemeData &t) { return t.checkBoxTick; },
       [](const ThemeData &t) { return QList<QColor>{t.checkBoxFill}; }, 3.0},
      {"switchThumbOn", [](const ThemeData &t) { return t.switchThumbOn; }, surfaces, 3.0},
      {"sliderActive", [](const ThemeData &t) { return t.sliderActive; }, surfaces, 3.0},
      {"progress", [](const ThemeData &t) { return t.progress; }, surfaces, 3.0},
  };
  // Every text role joins the list. Its ratio comes from the light theme's size and weight, which
  // the dark theme is taken to share, as the text-style test checks for its tabled roles.
  for (int i = 0; i < kTextRoleCount; ++i) {
    const TextRole role = static_cast<TextRole>(i);
    pairs.push_back({textRoleName(role), [role](const ThemeData &t) { return t.textStyle(role).color; },
                     surfaces,
                     AppTheme::isLargeText(AppTheme::lightTheme(kAccent).textStyle(role).size,
                                           AppTheme::lightTheme(kAccent).textStyle(role).weight)
                         ? 3.0
                         : 4.5});
  }
  for (std::uint32_t accent : SettingsPage::kAccentColors) {
    for (const ThemeData &theme : {AppTheme::lightTheme(c(accent)), AppTheme::darkTheme(c(accent))}) {
      for (const Pair &p : pairs) {
        const QColor text = p.text(theme);
        // A role with several backgrounds must reach its ratio on each one, not on average.
        for (const QColor &bg : p.on(theme))
          EXPECT_GE(AppTheme::contrastRatio(text, bg), p.ratio)
              << p.role << " " << text.name(QColor::HexArgb).toStdString() << " on "
              << bg.name().toStdString() << ", accent " << c(accent).name().toStdString()
              << (theme.dark ? " dark" : " light");
      }
    }
  }
}

TEST(AppTheme, PairsThatReadAsTabledKeepTheirColours) {
  // The themes' tabled colours and what each stands on.
  struct Row {
    const char *role;
    std::function<QColor(const ThemeData &)> actual;
    std::function<QColor(const QColor &accent, bool dark)> tabled;
    std::function<QList<QColor>(const ThemeData &)> on;
  };
  const Row rows[] = {
      {"displayLarge", [](const ThemeData &t) { return t.textStyle(TextRole::displayLarge).color; },
       [](const QColor &a, bool) { return a; }, surfaces},
      {"titleLarge", [](const ThemeData &t) { return t.textStyle(TextRole::titleLarge).color; },
       [](const QColor &a, bool) { return a; }, surfaces},
      {"bodyMedium", [](const ThemeData &t) { return t.textStyle(TextRole::bodyMedium).color; },
       [](const QColor &, bool dark) { return c(dark ? 0xFFE3E3E3 : 0xFF31363F); }, surfaces},
      {"bodySmall", [](const ThemeData &t) { return t.textStyle(TextRole::bodySmall).color; },
       [](const QColor &, bool) { return c(0xB2F5F5F5); }, surfaces},
      {"raisedButtonForeground", [](const ThemeData &t) { return t.raisedButtonForeground; },
       [](const QColor &, bool dark) { return c(dark ? 0xFFE3E3E3 : 0xFFFFFFFF); },
       [](const ThemeData &t) { return QList<QColor>{t.raisedButtonBackground}; }},
      {"onPrimary", [](const ThemeData &t) { return t.onPrimary; },
       [](const QColor &, bool dark) { return c(dark ? 0xFFE3E3E3 : 0xFF222831); },
       [](const ThemeData &t) { return QList<QColor>{t.primary}; }},
      {"messageText", [](const ThemeData &t) { return t.messageText; },
       [](const QColor &, bool dark) { return c(dark ? 0xFFE3E3E3 : 0xFF222831); },
       [](const ThemeData &t) { return QList<QColor>{t.messageBackground}; }},
  };
  std::set<std::uint32_t> moved;
  for (std::uint32_t accent : SettingsPage::kAccentColors) {
    for (const bool dark : {false, true}) {
      const ThemeData t = dark ? AppTheme::darkTheme(c(accent)) : AppTheme::lightTheme(c(accent));
      for (const Row &r : rows) {
        // displayLarge is the one row here held to the large-text ratio of 3:1.
        const bool large = std::string(r.role) == "displayLarge";
        expectTabledOrNearestTone(r.actual(t), r.tabled(c(accent), dark), r.on(t), large ? 3.0 : 4.5,
                                  std::string(r.role) + " " + c(accent).name().toStdString() +
                                      (dark ? " dark" : " light"));
      }
      // The primary colour stays the accent; a filled button's fill moves
      // only where no label colour reads on the accent, and then to a tone of
      // its hue on which its label does.
      EXPECT_EQ(t.primary.rgba(), accent);
      // The fill may stay the accent if either the theme's light label or the dark text reaches
      // 4.5:1 on it.
      const bool someLabelReads =
          AppTheme::contrastRatio(c(dark ? 0xFFE3E3E3 : 0xFFFFFFFF), c(accent)) >= 4.5 ||
          AppTheme::contrastRatio(c(0xFF222831), c(accent)) >= 4.5;
      if (someLabelReads) {
        EXPECT_EQ(t.raisedButtonBackground.rgba(), accent);
      } else {
        moved.insert(accent);
        EXPECT_NEAR(hueOf(t.raisedButtonBackground), hueOf(c(accent)), 3);
        EXPECT_GE(AppTheme::contrastRatio(t.raisedButtonForeground, t.raisedButtonBackground), 4.5);
        // The moved fill stays within 0.1 lightness of the accent, so it is a shade of it and not
        // a different colour.
        EXPECT_LT(std::abs(t.raisedButtonBackground.lightnessF() - c(accent).lightnessF()), 0.1)
            << "a near tone, not another colour";
      }
    }
  }
  // The two accents no label reads on: purple and brown.
  EXPECT_EQ(moved, (std::set<std::uint32_t>{0xFFBA68C8, 0xFFA1887F}));
  // The reported pairs: yellow titles on white, labels on the orange buttons.
  EXPECT_GE(AppTheme::contrastRatio(AppTheme::lightTheme(c(0xFFFFD54F)).accentText, c(0xFFFFFFFF)), 4.5);
  EXPECT_GE(AppTheme::contrastRatio(AppTheme::darkTheme(c(0xFFFFB74D)).raisedButtonForeground, c(0xFFFFB74D)),
            4.5);
  // Pins the tabled pair's own ratio at about 1.41, far below 4.5, so the accentText check above
  // proves the theme substituted a tone.
  EXPECT_NEAR(AppTheme::contrastRatio(c(0xFFFFD54F), c(0xFFFFFFFF)), 1.41, 0.01) << "the ratio as measured";
}

namespace {
// The fill and the label as `button` paints them, rendered at twice its size
// so the label's strokes hold pixels of its full colour: the fill is the
// commonest colour across the middle of the button, the label the pixel
// there that stands out most from it.
std::pair<QColor, QColor> paintedFillAndLabel(QWidget *button) {
  // Twice the widget's size at device pixel ratio 2, so render paints in the widget's own
  // coordinates at double resolution.
  QImage image(button->size() * 2, QImage::Format_ARGB32);
  image.setDevicePixelRatio(2);
  // Unpainted pixels stay at alpha 0 and are skipped by the opacity filter below, so only opaque
  // paint is counted.
  image.fill(Qt::transparent);
  button->render(&image);
  QHash<QRgb, int> counts;
  // The band spans the middle three quarters of the width and two fifths of the height; a 200x60
  // image gives x 25 to 174 and y 18 to 41.
  const QRect middle(image.width() / 8, image.height() * 3 / 10, image.width() * 3 / 4,
                     image.height() * 2 / 5);
  for (int y = middle.top(); y <= middle.bottom(); ++y)
    for (int x = middle.left(); x <= middle.right(); ++x)
      if (qAlpha(image.pixel(x, y)) == 255)
        ++counts[image.pixel(x, y)];
  // Key 0 is transparent and never counted, so its count is 0 and the first opaque colour replaces
  // it.
  QRgb fill = 0;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    if (it.value() > counts.value(fill))
      fill = it.key();
  // Starting from the fill gives a ratio of 1. A band of one colour returns label equal to fill,
  // which then fails the 4.5 check.
  QColor label = QColor::fromRgba(fill);
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    if (AppTheme::contrastRatio(QColor::fromRgba(it.key()), QColor::fromRgba(fill)) >
        AppTheme::contrastRatio(label, QColor::fromRgba(fill)))
      label = QColor::fromRgba(it.key());
  return {QColor::fromRgba(fill), label};
}
} // namespace

// What the buttons with a label on a fill really paint, at rest, hovered,
// focused from the keyboard and pressed, for every accent in both themes.
TEST(AppTheme, EveryButtonLabelReadsOnItsFillAsPainted) {
  // One window hosts the three buttons and the dialog's parent, so all four are styled by the same
  // applied theme.
  QWidget window;
  auto *column = new QVBoxLayout(&window);
  auto *custom = new CustomButton(
      "Confirmar", [] {}, &window);
  auto *raised = new QPushButton("Sincronizar", &window);
  auto *text = new QPushButton("Cancelar", &window);
  text->setProperty("variant", "text");
  for (QWidget *w :
       {static_cast<QWidget *>(custom), static_cast<QWidget *>(raised), static_cast<QWidget *>(text)})
    column->addWidget(w);
  auto *host = new QWidget(&window);
  host->setMinimumSize(360, 480);
  column->addWidget(host);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // The data-loss warning's replace button, on its own fill.
  AppDialog *warning = SyncReceiveModal::showDataLossWarning(host, [](bool) {});
  auto *replace = warning->findChild<QPushButton *>("syncReplaceButton");
  ASSERT_TRUE(replace);

  struct Button {
    const char *name;
    QAbstractButton *widget;
  };
  const Button buttons[] = {{"custom button (sign-in, creation, forms)", custom},
                            {"raised push button", raised},
                            {"text button (dialog actions)", text},
                            {"data-loss replace button", replace}};
  struct State {
    const char *name;
    std::function<void(QAbstractButton *)> enter, leave;
  };
  // Each state has an enter and a leave step, so the next state starts from rest.
  const State states[] = {
      {"at rest", [](QAbstractButton *) {}, [](QAbstractButton *) {}},
      {"hovered",
       [](QAbstractButton *b) {
         // The attribute is set along with the event, since hover styling may read either one.
         b->setAttribute(Qt::WA_UnderMouse, true);
         QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), b->mapToGlobal(QPointF(4, 4)));
         QApplication::sendEvent(b, &enter);
       },
       [](QAbstractButton *b) {
         b->setAttribute(Qt::WA_UnderMouse, false);
         QEvent leave(QEvent::Leave);
         QApplication::sendEvent(b, &leave);
       }},
      {"focused", [](QAbstractButton *b) { b->setFocus(Qt::TabFocusReason); },
       [](QAbstractButton *b) { b->clearFocus(); }},
      {"pressed", [](QAbstractButton *b) { b->setDown(true); },
       [](QAbstractButton *b) { b->setDown(false); }},
  };
  for (std::uint32_t accent : SettingsPage::kAccentColors) {
    for (const ThemeData &theme : {AppTheme::lightTheme(c(accent)), AppTheme::darkTheme(c(accent))}) {
      // Applying the theme restyles the whole application, so every button is repainted with this
      // accent.
      AppTheme::apply(theme);
      for (const Button &b : buttons) {
        for (const State &s : states) {
          SCOPED_TRACE(std::string(b.name) + ", " + s.name + ", accent " + c(accent).name().toStdString() +
                       (theme.dark ? " dark" : " light"));
          s.enter(b.widget);
          // Unpolish then polish re-applies the style sheet, so selectors on hover, focus or press
          // take effect before the paint.
          b.widget->style()->unpolish(b.widget);
          b.widget->style()->polish(b.widget);
          const auto [fill, label] = paintedFillAndLabel(b.widget);
          // The state is left before the assertion, so a failure does not leave the button
          // hovered, focused or down for later cases.
          s.leave(b.widget);
          EXPECT_GE(AppTheme::contrastRatio(label, fill), 4.5)
              << label.name().toStdString() << " on " << fill.name().toStdString();
        }
      }
    }
  }
  // Closes the warning and restores a fixed light theme, so later tests do not inherit the last
  // accent.
  warning->done(AppDialog::kNoAnswer);
  AppTheme::apply(AppTheme::lightTheme(c(0xFF76ABAE)));
}

namespace {
// What a part of the window really paints, rendered at four times its size
// so thin strokes hold pixels of their full colour: the backdrop is the
// commonest colour in `region` (the window's coordinates), the mark or text
// the pixel there that stands out most from it.
std::pair<QColor, QColor> paintedIn(QWidget *window, const QRect &region) {
  constexpr int kScale = 4;
  // Four times the window's size, so strokes a logical pixel thin still cover whole image pixels
  // of their true colour.
  QImage image(window->size() * kScale, QImage::Format_ARGB32);
  image.setDevicePixelRatio(kScale);
  image.fill(Qt::transparent);
  window->render(&image);
  QHash<QRgb, int> counts;
  // The region is in window coordinates and is scaled to image pixels; QRect(10, 20, 5, 12)
  // becomes QRect(40, 80, 20, 48).
  const QRect pixels(region.topLeft() * kScale, region.size() * kScale);
  for (int y = pixels.top(); y <= pixels.bottom(); ++y)
    for (int x = pixels.left(); x <= pixels.right(); ++x)
      if (qAlpha(image.pixel(x, y)) == 255)
        ++counts[image.pixel(x, y)];
  // As in paintedFillAndLabel, transparent key 0 is never counted, so the first opaque colour wins
  // over it.
  QRgb back = 0;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    if (it.value() > counts.value(back))
      back = it.key();
  QColor front = QColor::fromRgba(back);
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    if (AppTheme::contrastRatio(QColor::fromRgba(it.key()), QColor::fromRgba(back)) >
        AppTheme::contrastRatio(front, QColor::fromRgba(back)))
      front = QColor::fromRgba(it.key());
  return {QColor::fromRgba(back), front};
}
} // namespace

// Texts drawn in the accent read at 4.5:1 and icons and marks in it at 3:1
// on what lies behind them, as painted, for every accent in both themes.
TEST(AppTheme, EveryAccentTextAndMarkReadsAsPainted) {
  QWidget window;
  // Names the window's surface role, so the backdrop behind the fields is the theme's surface
  // colour.
  AppTheme::setSurface(&window, "surface");
  auto *column = new QVBoxLayout(&window);
  column->setContentsMargins(24, 24, 24, 24);
  auto *field = new CustomFormField({.label = "Contraseña maestra"}, &window);
  auto *other = new CustomFormField({.label = "Usuario"}, &window);
  auto *key = new CircleIconButton(
      AppIcons::Icon::Key, "Restablecer", [] {}, &window);
  auto *tabs = new BottomNavBar(&window);
  tabs->setDestinations({{AppIcons::Icon::Star, "Favoritos"}, {AppIcons::Icon::List, "Todos"}});
  tabs->setCurrentIndex(1);
  column->addWidget(field);
  column->addWidget(other);
  column->addWidget(key, 0, Qt::AlignLeft);
  column->addWidget(tabs);
  window.resize(420, 360);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // Keyboard focus floats the label up; the animation must stop first, or the label would be
  // measured mid-move.
  field->editor()->setFocus(Qt::TabFocusReason);
  auto *labelMove = field->findChild<QVariantAnimation *>();
  ASSERT_TRUE(labelMove);
  ASSERT_TRUE(QTest::qWaitFor([&] { return labelMove->state() == QAbstractAnimation::Stopped; }, 5000))
      << "the label did not float up";

  // Maps a rectangle from a child's coordinates to the window's, which paintedIn expects.
  const auto in = [&](QWidget *w, const QRect &r) { return QRect(w->mapTo(&window, r.topLeft()), r.size()); };
  // An 18 by 18 square at the button's centre, where the icon is drawn.
  const QRect keyIcon = in(key, QRect(key->width() / 2 - 9, key->height() / 2 - 9, 18, 18));
  const QRect tab = tabs->destinationRect(1);
  struct Part {
    const char *name;
    std::function<QRect()> region;
    double ratio;
    // Parts without a state paint as they are; the pressed key turns setDown on only for its own
    // paint.
    std::function<void(bool)> state = [](bool) {};
  };
  const Part parts[] = {
      // The floating label where it opens the border: on the field's top edge.
      {"focused field's label", [&] { return in(field, QRect(14, 0, 60, 12)); }, 4.5},
      {"focused field's outline", [&] { return in(field, QRect(0, 20, 5, 12)); }, 3.0},
      {"sign-in key icon", [&] { return keyIcon; }, 3.0},
      {"sign-in key icon, pressed", [&] { return keyIcon; }, 3.0, [&](bool on) { key->setDown(on); }},
      {"selected tab's label", [&] { return in(tabs, QRect(tab.left() + 4, 44, tab.width() - 8, 18)); }, 4.5},
      {"selected tab's icon on its pill", [&] { return in(tabs, QRect(tab.center().x() - 12, 13, 24, 24)); },
       3.0},
  };
  for (std::uint32_t accent : SettingsPage::kAccentColors) {
    for (const ThemeData &theme : {AppTheme::lightTheme(c(accent)), AppTheme::darkTheme(c(accent))}) {
      AppTheme::apply(theme);
      for (const Part &part : parts) {
        SCOPED_TRACE(std::string(part.name) + ", accent " + c(accent).name().toStdString() +
                     (theme.dark ? " dark" : " light"));
        // The region is computed after the state is set, so it follows any layout change the state
        // causes.
        part.state(true);
        const auto [back, front] = paintedIn(&window, part.region());
        part.state(false);
        EXPECT_GE(AppTheme::contrastRatio(front, back), part.ratio)
            << front.name().toStdString() << " on " << back.name().toStdString();
      }
    }
  }
  AppTheme::apply(AppTheme::lightTheme(c(0xFF76ABAE)));
}

TEST(AppTheme, AnOpenComboListShowsItsCurrentItemSelected) {
  // A dark theme with a fixed accent; the check below compares against its primary colour.
  const ThemeData theme = AppTheme::darkTheme(c(0xFFFFB74D));
  AppTheme::apply(theme);
  QWidget window;
  auto *box = new QComboBox(&window);
  box->addItems({"API Key", "Bearer", "OAuth", "Otro"});
  // Index 2 is current, so the open list should paint its row as selected.
  box->setCurrentIndex(2);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  box->showPopup();
  QAbstractItemView *list = box->view();
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, kEventBoundMs));
  // Only the current row's rectangle is grabbed from the viewport.
  const QRect current = list->visualRect(list->model()->index(2, 0));
  const QImage shown = list->viewport()->grab(current).toImage();
  // Samples a pixel 2 px from the row's left edge at half its height, inside the selection fill
  // and away from the text.
  const QColor at = shown.pixelColor(2, shown.height() / 2);
  // A summed RGB difference under 30 allows for blending while still requiring the primary colour.
  EXPECT_LT(std::abs(at.red() - theme.primary.red()) + std::abs(at.green() - theme.primary.green()) +
                std::abs(at.blue() - theme.primary.blue()),
            30)
      << at.name().toStdString();
  box->hidePopup();
  // Closes the popup and restores the light theme that the other painted tests also leave behind.
  AppTheme::apply(AppTheme::lightTheme(c(0xFF76ABAE)));
}
