/*
 * Tests the field's checking rules through checkFieldValue in a table, then the widget itself.
 * Inside a Form, validate fills empty optional fields with the placeholder and shows a required
 * error. Outside any form, an imposed error is shown literally as plain text and save passes the
 * controller's text to onSaved. It also covers the password visibility toggle and an info button
 * that animates only when its trigger changes from false to true.
 */
#include "components/animated_info_button.h"
#include "components/custom_form_field.h"
#include "generated/l10n.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

TEST(CustomFormField, ValidationRulesTable) {
  // Spanish is loaded so that the expected required and mismatch errors are the Spanish strings.
  S::load(AppLocale{"es", {}, std::nullopt});
  const QString required = "Campo requerido";
  const QString mismatch = "Los campos no coinciden";
  const FieldValidator acceptAll = [](const QString &) { return std::optional<QString>(); };
  const FieldValidator rejectAll = [](const QString &) { return std::optional<QString>("mine"); };
  struct Case {
    const char *name;
    FieldRules rules;
    QString value;
    std::optional<QString> error;
    bool fill;
  };
  // The cases set the order of the rules. A validator, when given, decides alone, even for an
  // empty required value or against a match. Otherwise a differing match fails untrimmed, even
  // "abc " against "abc". Required rejects only the empty string, since "   " passes. Only an
  // optional empty value is marked for filling.
  const Case cases[] = {
      {"required empty", {true, std::nullopt, {}}, "", required, false},
      {"required blanks pass", {true, std::nullopt, {}}, "   ", std::nullopt, false},
      {"required value", {true, std::nullopt, {}}, "x", std::nullopt, false},
      {"match equal and empty: required decides", {true, QString(""), {}}, "", required, false},
      {"match differs, whatever the value", {true, QString("abc"), {}}, "abd", mismatch, false},
      {"match differs by a blank (no trimming)", {false, QString("abc "), {}}, "abc", mismatch, false},
      {"match equal", {true, QString("abc"), {}}, "abc", std::nullopt, false},
      {"optional empty is filled", {false, std::nullopt, {}}, "", std::nullopt, true},
      {"optional blanks kept", {false, std::nullopt, {}}, "  ", std::nullopt, false},
      {"validator accepts empty required, no fill", {true, std::nullopt, acceptAll}, "", std::nullopt, false},
      {"validator beats the match rule", {false, QString("zzz"), acceptAll}, "a", std::nullopt, false},
      {"validator's own error", {false, std::nullopt, rejectAll}, "a", QString("mine"), false},
  };
  for (const Case &c : cases) {
    const FieldCheck check = checkFieldValue(c.rules, c.value);
    EXPECT_EQ(check.error, c.error) << c.name;
    EXPECT_EQ(check.fillWithPlaceholder, c.fill) << c.name;
  }
}

TEST(CustomFormField, FormFillsOptionalFieldsAndShowsErrorsAsPlainText) {
  Form form;
  TextController optional, required, imposed;
  // opt and req join the form; outside has none.
  CustomFormField opt({.label = "Notas", .controller = &optional, .isRequired = false, .form = &form});
  CustomFormField req({.label = "Servicio", .controller = &required, .isRequired = true, .form = &form});
  std::vector<QString> saved;
  CustomFormField outside({.label = "<b>Contraseña</b>",
                           .onSaved = [&](const QString &v) { saved.push_back(v); },
                           .controller = &imposed,
                           .errorText = QString("<i>wrong</i>"),
                           .isRequired = true});

  // Fails because req is empty, and validating also replaces the empty optional text with
  // kEmptyOptionalValue, shown as "---".
  EXPECT_FALSE(form.validate());
  EXPECT_EQ(optional.text(), kEmptyOptionalValue);
  EXPECT_EQ(opt.editor()->text(), "---");
  EXPECT_EQ(req.shownError(), S::of().campoRequerido());
  // Once req has text, the form validates and the earlier error is cleared.
  required.setText("GitHub");
  EXPECT_TRUE(form.validate());
  EXPECT_TRUE(req.shownError().isEmpty());

  // Outside any form the rules never run; the imposed error shows literally.
  EXPECT_EQ(outside.shownError(), "<i>wrong</i>");
  auto *errorLabel = outside.findChild<QLabel *>("fieldErrorText");
  ASSERT_TRUE(errorLabel);
  EXPECT_EQ(errorLabel->textFormat(), Qt::PlainText);
  EXPECT_EQ(outside.editor()->accessibleName(), "<b>Contraseña</b>");
  // The empty controller text reaches onSaved as is; no required check runs outside a form.
  outside.save();
  EXPECT_EQ(saved, std::vector<QString>{""});

  // Typing reaches the caller's controller.
  QTest::keyClicks(req.editor(), "!");
  // The key is appended after the existing text, giving "GitHub" plus "!".
  EXPECT_EQ(required.text(), "GitHub!");
}

TEST(CustomFormField, PasswordToggleFlipsHiddenText) {
  TextController secret("s3cret");
  // Both fields share one controller; only the one marked isPassword gets the toggle and starts
  // hidden.
  CustomFormField password({.label = "Contraseña", .isPassword = true, .controller = &secret});
  CustomFormField plain({.label = "Usuario", .controller = &secret});
  EXPECT_TRUE(password.hasVisibilityToggle());
  EXPECT_FALSE(plain.hasVisibilityToggle());
  EXPECT_EQ(plain.editor()->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(password.editor()->echoMode(), QLineEdit::Password);
  password.toggleObscured();
  EXPECT_EQ(password.editor()->echoMode(), QLineEdit::Normal);
  password.toggleObscured();
  EXPECT_EQ(password.editor()->echoMode(), QLineEdit::Password);
}

TEST(AnimatedInfoButton, PlaysOnlyWhenTriggerTurnsTrue) {
  // A trigger that starts true does not play; only a change to true does.
  AnimatedInfoButton startsTrue([] {}, "info", true, Qt::blue);
  EXPECT_FALSE(startsTrue.isPlaying());

  AnimatedInfoButton button([] {}, "info", false, Qt::blue);
  const auto playsAndEnds = [&] {
    if (!button.isPlaying())
      return false;
    return QTest::qWaitFor([&] { return !button.isPlaying(); }, 3000);
  };
  // The largest shift seen during the play must lie above 1 and at most 3. After the play ends,
  // scale and shift return to 1 and 0.
  double maxShift = 0;
  button.setTrigger(true);
  const bool ended = QTest::qWaitFor(
      [&] {
        maxShift = std::max(maxShift, button.shift());
        return !button.isPlaying();
      },
      3000);
  EXPECT_TRUE(ended);
  EXPECT_GT(maxShift, 1.0);
  EXPECT_LE(maxShift, 3.0);
  EXPECT_DOUBLE_EQ(button.scale(), 1.0);
  EXPECT_DOUBLE_EQ(button.shift(), 0.0);

  // Setting the trigger true again while it is already true starts nothing; it must first go
  // false.
  button.setTrigger(true); // still true: nothing
  EXPECT_FALSE(button.isPlaying());
  button.setTrigger(false);
  EXPECT_FALSE(button.isPlaying());
  button.setTrigger(true);
  EXPECT_TRUE(playsAndEnds());
}
