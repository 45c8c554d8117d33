/*
 * Exercises the shared form field and the animated info button. A table of validation rules is run
 * straight through checkFieldValue. Fields created with a Form then show how validate runs those
 * rules, fills empty optional values and shows messages, while a field given errorText outside any
 * form keeps that text. Further tests cover the password visibility toggle and its shortcut, when
 * a shown message goes away as the text changes, and the info button playing only when its trigger
 * turns true.
 */
#include "core/i18n/l10n.h"
#include "core/i18n/own_texts.h"
#include "support/wait_until.h"
#include "widgets/animated_info_button.h"
#include "widgets/custom_form_field.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

TEST(CustomFormField, ValidationRulesTable) {
  // Spanish texts are loaded so that the expected messages below match what the rules return.
  S::load(AppLocale{"es", {}, std::nullopt});
  const QString required = "Campo requerido";
  const QString mismatch = "Los campos no coinciden";
  const FieldValidator acceptAll = [](const QString &) { return std::optional<QString>(); };
  const FieldValidator rejectAll = [](const QString &) { return std::optional<QString>("mine"); };
  // Each row gives the rules, the value checked, the error expected (none for a pass) and whether
  // the value should be replaced by the placeholder.
  struct Case {
    const char *name;
    FieldRules rules;
    QString value;
    std::optional<QString> error;
    bool fill;
  };
  // The table shows the order the rules apply. A validator, when set, alone decides. Otherwise a
  // differing match text fails before required is looked at, and required fails only on an empty
  // string, so blanks pass with no trimming. An empty optional value is marked for filling; blanks
  // are not.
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
  // Fields created with this Form take part in its validate, which reports whether every one of
  // them passes.
  Form form;
  TextController optional, required, imposed;
  CustomFormField opt({.label = "Notas", .controller = &optional, .isRequired = false, .form = &form});
  CustomFormField req({.label = "Servicio", .controller = &required, .isRequired = true, .form = &form});
  std::vector<QString> saved;
  // This field belongs to no form. Its label holds markup so that the test can show it is used
  // verbatim, both as text and as the accessible name.
  CustomFormField outside({.label = "<b>Contraseña</b>",
                           .onSaved = [&](const QString &v) { saved.push_back(v); },
                           .controller = &imposed,
                           .errorText = QString("<i>wrong</i>"),
                           .isRequired = true});

  // Validation fails on the empty required field. It also fills the empty optional controller with
  // kEmptyOptionalValue, which the editor shows as "---".
  EXPECT_FALSE(form.validate());
  EXPECT_EQ(optional.text(), kEmptyOptionalValue);
  EXPECT_EQ(opt.editor()->text(), "---");
  EXPECT_EQ(req.shownError(), S::of().campoRequerido());
  required.setText("GitHub");
  // Once the required field has text, the form passes and the shown error is cleared.
  EXPECT_TRUE(form.validate());
  EXPECT_TRUE(req.shownError().isEmpty());

  // Outside any form the rules never run; the imposed error shows literally.
  EXPECT_EQ(outside.shownError(), "<i>wrong</i>");
  auto *errorLabel = outside.findChild<QLabel *>("fieldErrorText");
  ASSERT_TRUE(errorLabel);
  // Plain text format keeps the imposed markup from being rendered.
  EXPECT_EQ(errorLabel->textFormat(), Qt::PlainText);
  EXPECT_EQ(outside.editor()->accessibleName(), "<b>Contraseña</b>");
  // save passes the controller's current text to onSaved; here that text is empty.
  outside.save();
  EXPECT_EQ(saved, std::vector<QString>{""});

  // Typing reaches the caller's controller.
  QTest::keyClicks(req.editor(), "!");
  EXPECT_EQ(required.text(), "GitHub!");
}

TEST(CustomFormField, PasswordToggleFlipsHiddenText) {
  TextController secret("s3cret");
  // Both fields share one controller; only the isPassword field gets a visibility toggle and
  // starts hidden.
  CustomFormField password({.label = "Contraseña", .isPassword = true, .controller = &secret});
  CustomFormField plain({.label = "Usuario", .controller = &secret});
  EXPECT_TRUE(password.hasVisibilityToggle());
  EXPECT_FALSE(plain.hasVisibilityToggle());
  EXPECT_EQ(plain.editor()->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(password.editor()->echoMode(), QLineEdit::Password);
  // Each toggle flips the echo mode between Password and Normal.
  password.toggleObscured();
  EXPECT_EQ(password.editor()->echoMode(), QLineEdit::Normal);
  password.toggleObscured();
  EXPECT_EQ(password.editor()->echoMode(), QLineEdit::Password);
}

TEST(CustomFormField, TheEyeIsOutOfTheTabChainAndItsShortcutTogglesTheFocusedField) {
  S::load(AppLocale{"es", {}, std::nullopt});
  QWidget window;
  auto *column = new QVBoxLayout(&window);
  TextController a("uno"), b("dos");
  auto *first = new CustomFormField({.label = "Contraseña", .isPassword = true, .controller = &a}, &window);
  auto *second = new CustomFormField({.label = "Repetir", .isPassword = true, .controller = &b}, &window);
  column->addWidget(first);
  column->addWidget(second);
  // The window must be shown and active for Tab and the shortcut to reach the editors.
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  QToolButton *eye = first->visibilityToggle();
  // NoFocus keeps the eye out of the Tab chain.
  EXPECT_EQ(eye->focusPolicy(), Qt::NoFocus);
  // NativeText is the platform's spelling of the shortcut, which is the form the tooltip should
  // contain.
  const QString keys = CustomFormField::revealShortcut().toString(QKeySequence::NativeText);
  EXPECT_FALSE(keys.isEmpty());
  EXPECT_TRUE(eye->toolTip().contains(keys)) << eye->toolTip().toStdString();
  // The accessible name is the plain show-password text, without the key sequence that the tooltip
  // carries.
  EXPECT_EQ(eye->accessibleName(), OwnTexts::of().mostrarContrasena()) << "the name stays without the key";

  first->editor()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(first->editor(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), second->editor()) << "Tab goes to the next field, not the eye";

  // The shortcut toggles the field that has the focus, and only that one.
  QTest::keyClick(second->editor(), Qt::Key_F8, Qt::AltModifier);
  EXPECT_FALSE(second->isObscured());
  EXPECT_TRUE(first->isObscured());
  EXPECT_EQ(second->visibilityToggle()->accessibleName(), OwnTexts::of().ocultarContrasena());
  EXPECT_TRUE(second->visibilityToggle()->toolTip().contains(keys));
  // The shortcut inserts no characters into the editor.
  EXPECT_EQ(second->editor()->text(), "dos") << "the key types nothing";
  QTest::keyClick(second->editor(), Qt::Key_F8, Qt::AltModifier);
  EXPECT_TRUE(second->isObscured());
}

TEST(CustomFormField, AShownValidationErrorGoesOnceTheValuePassesAndNoneComesWhileTyping) {
  S::load(AppLocale{"es", {}, std::nullopt});
  struct Case {
    const char *name;
    bool required;
    QString repeated; // the text of the field this one repeats ("" for none)
    // failing breaks the rules and passing satisfies them.
    QString failing, passing;
  };
  const Case cases[] = {
      {"required, then filled", true, "", "", "x"},
      {"repeat, then equal", true, "abc", "abd", "abc"},
      {"required blanks pass", true, "", "", " "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Form form;
    // other holds the text to repeat. It is attached as matchController only when that text is
    // non-empty.
    TextController text(c.failing), other(c.repeated);
    CustomFormField field({.label = "Campo",
                           .controller = &text,
                           .isRequired = c.required,
                           .matchController = c.repeated.isEmpty() ? nullptr : &other,
                           .form = &form});
    EXPECT_FALSE(form.validate());
    const QString error = field.shownError();
    EXPECT_FALSE(error.isEmpty());
    // Another value: the message stays only while the rules still fail.
    text.setText(c.failing + QStringLiteral("\u00a0"));
    // The added no-break space makes the value non-empty, so a required-only field now passes and
    // its message goes. The value still differs from the repeated text, so the mismatch message
    // stays.
    if (c.repeated.isEmpty())
      EXPECT_TRUE(field.shownError().isEmpty()) << "filled";
    else
      EXPECT_EQ(field.shownError(), error) << "still differs";
    // A passing value clears the message at once.
    text.setText(c.passing);
    EXPECT_TRUE(field.shownError().isEmpty());
    text.setText(c.failing); // no new message until the next validation
    EXPECT_TRUE(field.shownError().isEmpty());
    EXPECT_FALSE(form.validate());
    EXPECT_EQ(field.shownError(), error);
  }
  // An error the caller imposes is the caller's to clear.
  TextController typed;
  // An imposed errorText stays whatever is typed.
  CustomFormField imposed(
      {.label = "Clave", .controller = &typed, .errorText = QString("mal"), .isRequired = true});
  typed.setText("algo");
  EXPECT_EQ(imposed.shownError(), "mal");
}

TEST(AnimatedInfoButton, PlaysOnlyWhenTriggerTurnsTrue) {
  // The button is created with the trigger already true, so nothing plays; only a change to true
  // starts the animation.
  AnimatedInfoButton startsTrue([] {}, "info", true, Qt::blue);
  EXPECT_FALSE(startsTrue.isPlaying());

  AnimatedInfoButton button([] {}, "info", false, Qt::blue);
  // True only if an animation is running now and stops within kEventBoundMs.
  const auto playsAndEnds = [&] {
    if (!button.isPlaying())
      return false;
    return QTest::qWaitFor([&] { return !button.isPlaying(); }, kEventBoundMs);
  };
  double maxShift = 0;
  button.setTrigger(true);
  // Samples the shift at each wait step to record its peak during the animation.
  const bool ended = QTest::qWaitFor(
      [&] {
        maxShift = std::max(maxShift, button.shift());
        return !button.isPlaying();
      },
      kEventBoundMs);
  EXPECT_TRUE(ended);
  // The peak shift is above 1.0 and at most 3.0. At the end, scale is back to 1 and shift to 0.
  EXPECT_GT(maxShift, 1.0);
  EXPECT_LE(maxShift, 3.0);
  EXPECT_DOUBLE_EQ(button.scale(), 1.0);
  EXPECT_DOUBLE_EQ(button.shift(), 0.0);

  button.setTrigger(true); // still true: nothing
  EXPECT_FALSE(button.isPlaying());
  // Going false plays nothing; only the next change back to true plays again.
  button.setTrigger(false);
  EXPECT_FALSE(button.isPlaying());
  button.setTrigger(true);
  EXPECT_TRUE(playsAndEnds());
}
