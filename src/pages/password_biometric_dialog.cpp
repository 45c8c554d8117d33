/*
 * Gets the master password for a caller's operation by one of two paths. show() opens the dialog
 * and then calls checkBiometric(); when the caller allows it and the platform reports biometrics,
 * tryBiometric() runs the platform prompt and, on success, hands the stored plain copy to
 * onPassword_ and closes. With no stored copy, the dialog closes and showPasswordInputDialog()
 * opens a second dialog, whose password AuthService checks and keeps as the copy. Otherwise
 * onSubmit() passes the typed field on unverified. redraw() maps authenticating_,
 * biometricAvailable_, biometricTried_ and errorText_ onto the widgets after each change.
 */
#include "pages/password_biometric_dialog.h"

#include "core/i18n/own_texts.h"
#include "platform/biometrics.h"
#include "ui/app_style.h"
#include "ui/keyboard_focus.h"
#include "ui/user_error.h"
#include "widgets/circular_progress.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

QString PasswordBiometricDialog::biometricHint() {
  return OwnTexts::of().promptHuellaRostro();
}
QString PasswordBiometricDialog::fieldLabelText() {
  return OwnTexts::of().promptContrasenaMaestra();
}
QString PasswordBiometricDialog::cancelText() {
  return OwnTexts::of().promptCancelar();
}
QString PasswordBiometricDialog::acceptText() {
  return OwnTexts::of().promptAceptar();
}
QString PasswordBiometricDialog::emptyText() {
  return OwnTexts::of().promptVacia();
}
QString PasswordBiometricDialog::biometricFailed() {
  return OwnTexts::of().promptBiometriaFallida();
}
QString PasswordBiometricDialog::biometricError() {
  return OwnTexts::of().promptErrorBiometria();
}
QString PasswordBiometricDialog::inputTitle() {
  return OwnTexts::of().promptRequeridaTitulo();
}
QString PasswordBiometricDialog::inputText() {
  return OwnTexts::of().promptRequeridaTexto();
}
QString PasswordBiometricDialog::wrongTitle() {
  return OwnTexts::of().promptIncorrectaTitulo();
}
QString PasswordBiometricDialog::wrongText() {
  return OwnTexts::of().promptIncorrectaTexto();
}
QString PasswordBiometricDialog::noAuthTitle() {
  return OwnTexts::of().promptErrorTitulo();
}
QString PasswordBiometricDialog::noAuthText() {
  return OwnTexts::of().promptSinAutenticacion();
}

namespace {

// Both the main dialog and the follow-up input use this, so their fields share the object name,
// masking, label and height.
QLineEdit *passwordEdit(QWidget *parent) {
  auto *edit = new QLineEdit(parent);
  edit->setObjectName("masterPasswordField");
  edit->setEchoMode(QLineEdit::Password); // the style draws "•"
  edit->setPlaceholderText(PasswordBiometricDialog::fieldLabelText());
  edit->setAccessibleName(PasswordBiometricDialog::fieldLabelText());
  edit->setMinimumHeight(44);
  return edit;
}

// A one-button notice over the caller's page; a press outside closes it.
void notice(QWidget *context, const QString &title, const QString &text) {
  // A null context means the caller's page is gone, so no notice is shown.
  if (!context)
    return;
  auto *dialog = new AppDialog(context, /*dismissible=*/true);
  dialog->setObjectName("passwordNotice");
  dialog->setTitle(title);
  dialog->setText(text);
  // The single button is the default, so Enter closes the notice.
  dialog->setDefaultAction(
      dialog->addAction(PasswordBiometricDialog::acceptText(), [dialog] { dialog->done(AppDialog::kYes); }));
  dialog->open();
}

// Checks the password typed to complete a biometric confirmation and keeps
// it as the stored copy for the next one.
void submitMasterPassword(QPointer<AppDialog> input, QPointer<QWidget> context, const QString &text,
                          const PasswordBiometricDialog::OnPassword &onPassword) {
  // An empty text is ignored without a message, and the input dialog stays open.
  if (text.isEmpty())
    return;
  // keepPlainCopy has three outcomes. Only Kept passes the password on, and onPassword runs before
  // the input closes.
  switch (AuthService().keepPlainCopy(text.toStdString())) {
  case AuthService::PlainCopy::Kept:
    onPassword(text);
    if (input)
      input->done(AppDialog::kYes);
    return;
  case AuthService::PlainCopy::Wrong:
    // A wrong password closes the input with kNo and shows a notice; there is no retry inside the
    // same dialog.
    if (!input)
      return;
    input->done(AppDialog::kNo);
    notice(context, PasswordBiometricDialog::wrongTitle(), PasswordBiometricDialog::wrongText());
    return;
  // NoKey falls through to the general no-authentication notice below.
  case AuthService::PlainCopy::NoKey:
    break;
  }
  if (!input)
    return;
  input->done(AppDialog::kNo);
  notice(context, PasswordBiometricDialog::noAuthTitle(), PasswordBiometricDialog::noAuthText());
}

} // namespace

PasswordBiometricDialog *PasswordBiometricDialog::show(QWidget *context, bool allowBiometric,
                                                       const QString &message, OnPassword onPassword,
                                                       const QString &title, std::function<void()> onClosed) {
  auto *dialog = new PasswordBiometricDialog(context, std::move(onPassword), title, message, allowBiometric);
  // onClosed is tied to this dialog's finished signal. It fires when the prompt closes, including
  // the close that comes before the follow-up input dialog.
  if (onClosed)
    connect(dialog, &AppDialog::finished, dialog, [onClosed = std::move(onClosed)](int) { onClosed(); });
  dialog->open();
  // Biometrics are checked only after open(), so the dialog is already on screen when the platform
  // prompt can appear.
  dialog->checkBiometric();
  return dialog;
}

PasswordBiometricDialog::PasswordBiometricDialog(QWidget *context, OnPassword onPassword,
                                                 const QString &title, const QString &message,
                                                 bool allowBiometric)
    : AppDialog(context, /*dismissible=*/false), onPassword_(std::move(onPassword)), title_(title),
      allowBiometric_(allowBiometric) {
  setObjectName("passwordBiometricDialog");
  setTitle(title);
  setText(message);

  // The biometric section is always built. redraw() shows it only while biometrics are available
  // and not yet tried.
  biometricSection_ = new QWidget(card());
  auto *row = new QHBoxLayout(biometricSection_);
  row->setContentsMargins(0, 12, 0, 0);
  row->setSpacing(12);
  spinner_ = new CircularProgress(biometricSection_);
  row->addWidget(spinner_);
  auto *hint = new QLabel(biometricHint(), biometricSection_);
  hint->setTextFormat(Qt::PlainText);
  hint->setWordWrap(true);
  AppTheme::setTextRole(hint, TextRole::bodyMedium);
  row->addWidget(hint, 1);
  content()->addWidget(biometricSection_);

  content()->addSpacing(12);
  field_ = passwordEdit(card());
  content()->addWidget(field_);

  error_ = new QLabel(card());
  error_->setObjectName("fieldErrorText");
  error_->setTextFormat(Qt::PlainText);
  error_->setWordWrap(true);
  content()->addWidget(error_);

  // Cancel ends with kNoAnswer; the follow-up dialog uses kNo for its failures.
  cancel_ = addAction(cancelText(), [this] { done(kNoAnswer); });
  accept_ = addAction(acceptText(), [this] { onSubmit(); });
  setDefaultAction(accept_);
  setCancelAction(cancel_);
  linkSubmit(field_, accept_);
  // On the first redraw every flag is false and errorText_ is empty, so the biometric section and
  // the error start hidden.
  redraw();
}

bool PasswordBiometricDialog::showsBiometricSection() const {
  return !biometricSection_->isHidden();
}

void PasswordBiometricDialog::redraw() {
  // A closed dialog is left as it is, so a late platform callback does not redraw it.
  if (isClosed())
    return;
  // Once an attempt has ended, biometricTried_ hides the section for good and leaves only the
  // typed path.
  biometricSection_->setVisible(biometricAvailable_ && !biometricTried_);
  spinner_->setVisible(authenticating_);
  field_->setEnabled(!authenticating_);
  cancel_->setEnabled(!authenticating_);
  accept_->setEnabled(!authenticating_);
  error_->setText(errorText_.value_or(QString()));
  error_->setVisible(errorText_.has_value());
  const QString red = AppTheme::cssColor(AppTheme::current().fieldError);
  // While there is an error, the field's border takes the theme's error colour, and is thicker
  // when focused.
  field_->setStyleSheet(errorText_
                            ? QStringLiteral("QLineEdit { border: 1px solid %1; }"
                                             " QLineEdit:focus { border: 2px solid %1; padding: 7px 11px; }")
                                  .arg(red)
                            : QString());
}

void PasswordBiometricDialog::checkBiometric() {
  // When the caller disallows biometrics, biometricAvailable_ stays false and the section never
  // shows.
  if (!allowBiometric_)
    return;
  biometricAvailable_ = biometricsAvailable();
  redraw();
  if (biometricAvailable_)
    tryBiometric();
}

void PasswordBiometricDialog::tryBiometric() {
  // authenticating_ disables the field and both buttons until end() runs, so a typed submit cannot
  // race the prompt.
  authenticating_ = true;
  errorText_.reset();
  redraw();
  QPointer<PasswordBiometricDialog> self(this);
  // end and fail capture only the QPointer, so they do nothing if the dialog is destroyed before
  // the platform answers.
  const auto end = [self] {
    if (!self)
      return;
    self->authenticating_ = false;
    self->biometricTried_ = true;
    self->redraw();
  };
  // fail only records the message; the redraw that shows it comes from end().
  const auto fail = [self](const QString &what) {
    if (self && !self->isClosed())
      self->errorText_ = biometricError() + what;
  };
  try {
    // Every branch of the callback calls end(), which clears authenticating_ and marks the attempt
    // tried, so the section hides whether or not it worked.
    platformBiometrics().authenticate(title_, BiometricOptions{},
                                      [self, end, fail](const BiometricOutcome &out) {
                                        if (!self || self->isClosed())
                                          return;
                                        try {
                                          if (out.error) {
                                            fail(*out.error);
                                          } else if (!out.authenticated) {
                                            self->errorText_ = biometricFailed();
                                          } else {
                                            const std::string stored = self->auth_.plainCopy();
                                            // With no stored copy yet, the password has to be
                                            // typed, verified and kept, which the follow-up dialog
                                            // does.
                                            if (stored.empty()) {
                                              end();
                                              self->showPasswordInputDialog();
                                              return;
                                            }
                                            self->onPassword_(QString::fromStdString(stored));
                                            end();
                                            // onPassword_ runs caller code, so self is checked
                                            // again before done().
                                            if (self)
                                              self->done(kYes);
                                            return;
                                          }
                                        } catch (const std::exception &e) {
                                          // An exception from reading the copy or from the caller
                                          // becomes the shown error, and the attempt still ends.
                                          fail(userErrorText(e));
                                        }
                                        end();
                                      });
  } catch (const std::exception &e) {
    // If authenticate throws at once, it is handled like an error answer.
    fail(userErrorText(e));
    end();
  }
}

void PasswordBiometricDialog::onSubmit() {
  // Enter or accept during an attempt, or after the dialog closed, does nothing.
  if (authenticating_ || isClosed())
    return;
  // Exactly as typed, like sign-in and creation: a master password with a
  // blank at either end must still reach the caller whole.
  const QString text = field_->text();
  // An empty field keeps the dialog open with a message, and nothing reaches the caller.
  if (text.isEmpty()) {
    errorText_ = emptyText();
    redraw();
    return;
  }
  QPointer<PasswordBiometricDialog> self(this);
  try {
    // onPassword_ is the caller's operation and does the verifying. If it throws, the dialog stays
    // open with the error so the password can be typed again.
    onPassword_(text);
  } catch (const std::exception &e) {
    if (self) {
      errorText_ = userErrorText(e);
      redraw();
    }
    return;
  }
  if (self)
    done(kYes);
}

void PasswordBiometricDialog::showPasswordInputDialog() {
  // The parent and the callback are copied first, because everything after done() uses only these
  // copies.
  QPointer<QWidget> context = parentWidget();
  const OnPassword onPassword = onPassword_;
  // Closing with kNoAnswer makes onClosed from show() run before the follow-up dialog opens.
  done(kNoAnswer);
  if (!context)
    return;
  auto *input = new AppDialog(context, /*dismissible=*/false);
  input->setObjectName("masterPasswordInputDialog");
  input->setTitle(inputTitle());
  input->setText(inputText());
  input->content()->addSpacing(12);
  QLineEdit *field = passwordEdit(input->card());
  input->content()->addWidget(field);
  // The guard lets a late press find a closed or destroyed input and stop.
  QPointer<AppDialog> guard(input);
  const auto submit = [guard, context, field, onPassword] {
    if (!guard || guard->isClosed())
      return;
    try {
      submitMasterPassword(guard, context, field->text(), onPassword);
    } catch (const std::exception &e) {
      // Any exception from checking or keeping the copy closes the input with kNo and shows the
      // error in a notice.
      if (guard && !guard->isClosed()) {
        guard->done(AppDialog::kNo);
        notice(context, noAuthTitle(), userErrorText(e));
      }
    }
  };
  input->addAction(cancelText(), [input] { input->done(AppDialog::kNoAnswer); });
  QPushButton *accept = input->addAction(acceptText(), submit);
  input->setDefaultAction(accept);
  linkSubmit(field, accept);
  input->open();
}
