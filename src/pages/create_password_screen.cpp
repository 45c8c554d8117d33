/*
 * The screen where a new vault gets its password, or where an exported vault file is imported
 * instead. The constructor builds a title bar over a scrolled card holding two password fields,
 * the `checkBox_` row and a save button, and `retranslate` resets every text at start and on each
 * language change. Saving validates the form, creates the vault and replaces this page with the
 * home or the login page according to `noAskPassword_`. Importing runs in stages:
 * `VaultService::open`, a password dialog, a file dialog on a later event-loop turn, a background
 * open of the file, then `ImportFlow`, whose callbacks pick the next page and forget any
 * remembered password.
 */
#include "pages/create_password_screen.h"
#include "pages/page_routes.h"

#include "core/i18n/l10n.h"
#include "core/i18n/own_texts.h"
#include "core/providers/vault_service.h"
#include "core/session/app_lock_service.h"
#include "core/session/auth_service.h"
#include "core/session/vault_creation.h"
#include "core/session/vault_import.h"
#include "core/util/file_dialogs.h"
#include "pages/import_flow.h"
#include "pages/password_biometric_dialog.h"
#include "pages/vault_work.h"
#include "platform/biometrics.h"
#include "ui/app_style.h"
#include "ui/keyboard_focus.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "ui/user_error.h"
#include "widgets/card_header.h"
#include "widgets/circle_icon_button.h"
#include "widgets/custom_button.h"
#include "widgets/custom_card.h"
#include "widgets/custom_form_field.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The empty title bar above the page.
QWidget *titleBar(QWidget *parent) {
  auto *bar = new QWidget(parent);
  bar->setObjectName("createTitleBar");
  // A fixed 56-pixel strip; it only gives the page its surface colour above the scroll area.
  bar->setFixedHeight(56);
  AppTheme::setSurface(bar, "surface");
  return bar;
}
} // namespace

CreatePasswordScreen::CreatePasswordScreen(QWidget *parent)
    : QWidget(parent), formKey(new Form(this)), passwordController_(new TextController(this)),
      repeatPasswordController_(new TextController(this)) {
  setObjectName("createPasswordScreen");
  AppTheme::setSurface(this, "surfaceContainer");
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(titleBar(this));

  auto *scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFocusPolicy(Qt::NoFocus); // no invisible Tab stop
  auto *body = new QWidget(scroll);
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(18, 18, 18, 18);
  // Together with the stretch added after the card, this keeps the card centred vertically when
  // the window is taller than the card.
  column->addStretch(1);

  auto *card = new CustomCard({}, body);
  // The header's title label and button are kept so that `retranslate` can reset their texts
  // later.
  const CardHeader header = addCardHeader(card, {.titleName = "createTitle",
                                                 .titleStyle = QStringLiteral("font-size: 16px;"),
                                                 .icon = AppIcons::Icon::Restore,
                                                 .tooltip = S::of().importarBD(),
                                                 .onPressed = [this] { importDatabase(); },
                                                 .buttonName = "createImportButton"});
  title_ = header.title;
  importButton_ = header.button;

  passwordField_ = new CustomFormField({.label = S::of().password(),
                                        .isPassword = true,
                                        .readOnly = false,
                                        .controller = passwordController_,
                                        .isRequired = true,
                                        .form = formKey},
                                       card);
  passwordField_->setObjectName("createPassword");
  card->addWidget(passwordField_);
  card->addSpacing(12);
  // `matchController` makes this field's check compare its text against `passwordController_`, so
  // `formKey->validate()` fails while the two differ.
  repeatField_ = new CustomFormField({.label = S::of().repetirContrasena(),
                                      .isPassword = true,
                                      .readOnly = false,
                                      .controller = repeatPasswordController_,
                                      .isRequired = true,
                                      .matchController = passwordController_,
                                      .form = formKey},
                                     card);
  repeatField_->setObjectName("createRepeat");
  card->addWidget(repeatField_);
  card->addSpacing(12);

  auto *checkRow = new QWidget(card);
  checkRow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto *checkLayout = new QHBoxLayout(checkRow);
  checkLayout->setContentsMargins(0, 0, 0, 0);
  checkLayout->setSpacing(2);
  checkBox_ = new QCheckBox(checkRow);
  checkBox_->setObjectName("createNoAsk");
  checkBox_->setCursor(Qt::PointingHandCursor);
  FocusRing::install(checkBox_, FocusRing::Shape::Rounded, 4);
  // The flag mirrors the box and is read later by `savePassword` and by the import's `onDone`.
  connect(checkBox_, &QCheckBox::toggled, this, [this](bool on) { noAskPassword_ = on; });
  checkLayout->addWidget(checkBox_);
  checkText_ = new QLabel(checkRow);
  checkText_->setTextFormat(Qt::PlainText);
  checkText_->setWordWrap(true);
  AppTheme::setTextRole(checkText_, TextRole::bodyMedium);
  checkText_->setStyleSheet(QStringLiteral("font-size: 13px;"));
  // The buddy link lets the label's mnemonic move focus to the box; toggling the box by clicking
  // the text is handled in `eventFilter`.
  checkText_->setBuddy(checkBox_);
  checkLayout->addWidget(checkText_, 1);
  // The text toggles the box as well.
  checkText_->installEventFilter(this);
  card->addWidget(checkRow);
  card->addSpacing(16);

  saveButton_ = new CustomButton(
      S::of().guardar(), [this] { savePassword(); }, card);
  saveButton_->setObjectName("createSave");
  saveButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  card->addWidget(saveButton_);
  // Enter in either field saves, through the same checks.
  passwordField_->setSubmits(saveButton_);
  repeatField_->setSubmits(saveButton_);
  focusOnShow(this, passwordField_);

  column->addWidget(card);
  column->addStretch(1);
  scroll->setWidget(body);
  outer->addWidget(scroll, 1);

  retranslate();
  connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, this,
          &CreatePasswordScreen::retranslate);
}

// Only a left-button release on `checkText_` is consumed, after toggling the box; every other
// event goes on to `QWidget`'s handling.
bool CreatePasswordScreen::eventFilter(QObject *watched, QEvent *event) {
  if (watched == checkText_ && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
    checkBox_->toggle();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// The box has no text of its own, so its accessible name is set from the same string as the
// separate label beside it.
void CreatePasswordScreen::retranslate() {
  title_->setText(S::of().crearCuenta());
  importButton_->setToolTip(S::of().importarBD());
  passwordField_->setLabel(S::of().password());
  repeatField_->setLabel(S::of().repetirContrasena());
  checkText_->setText(S::of().noSolicitarContrasena());
  checkBox_->setAccessibleName(S::of().noSolicitarContrasena());
  saveButton_->setText(S::of().guardar());
}

void CreatePasswordScreen::savePassword() {
  // A failed validation leaves the page as it is and creates nothing.
  if (!formKey->validate())
    return;
  // The flag is read once here, so the vault's settings and the page chosen below both follow the
  // same value.
  const bool ticked = noAskPassword_;
  try {
    // Exactly as typed: a blank at either end is part of the password.
    // The plain copy only serves a biometric prompt.
    createVault(passwordController_->text().toStdString(), ticked, ticked && biometricsAvailable());
  } catch (const std::exception &e) {
    // Any exception from `createVault` is turned into a user-facing message; the page stays open
    // and no navigation happens.
    SnackBar::show(userErrorText(e));
    return;
  }
  Navigator *nav = Navigator::of(this);
  // Without a navigator the vault is still created, but the page does not move on.
  if (!nav)
    return;
  if (ticked)
    nav->replace(PageRoutes::homePage());
  else
    nav->replace(PageRoutes::loginPage());
}

void CreatePasswordScreen::importDatabase() {
  try {
    // The vault service is opened before any dialog appears; if that fails, the user is never
    // asked for a password.
    VaultService::open();
  } catch (const std::exception &e) {
    SnackBar::show(userErrorText(e));
    return;
  }
  // The dialog's callback may run after this screen is gone, so it holds a guarded pointer and
  // checks it before use.
  QPointer<CreatePasswordScreen> self(this);
  PasswordBiometricDialog::show(
      this, true, OwnTexts::of().importarAutenticate(),
      [self](const QString &password) {
        // The open dialog comes once the prompt has closed.
        QTimer::singleShot(0, [self, password = password.toStdString()] {
          if (self)
            self->importWithPassword(password);
        });
      },
      OwnTexts::of().importarTitulo());
}

void CreatePasswordScreen::importWithPassword(const std::string &password) {
  std::optional<QString> path;
  try {
    // The dialog is limited to json files; if it throws, the user sees the generic import error
    // rather than the exception's own text.
    path = fileDialogs().askOpenFile(QStringLiteral("json"));
  } catch (const std::exception &) {
    SnackBar::show(OwnTexts::of().importarError());
    return;
  }
  if (!path || path->isEmpty())
    return; // cancelled: not an error
  // Shared, because both the background task and its completion handler hold the same import.
  auto import = std::make_shared<VaultImport>(VaultImport::Options::creation());
  QPointer<CreatePasswordScreen> self(this);
  // The file is read, its key derived and the file decrypted off the UI thread.
  VaultWork::run(
      this, [import, target = *path, password] { return import->open(target, password); },
      [self, import](BackgroundResult<VaultImport::Opened> &result) {
        // Any result other than `File` counts as failure, including a missing value, which
        // `valueOr` maps to `Failed`.
        if (result.valueOr(VaultImport::Opened::Failed) != VaultImport::Opened::File) {
          SnackBar::show(OwnTexts::of().importarError());
          return;
        }
        self->runImport(import);
      });
}

void CreatePasswordScreen::runImport(std::shared_ptr<VaultImport> import) {
  QPointer<CreatePasswordScreen> self(this);
  ImportFlow::run(this, std::move(import),
                  {.onDone =
                       [self] {
                         // The import may finish after this screen has been destroyed; then there
                         // is no page to leave and nothing more to do.
                         if (!self)
                           return;
                         // The box is read now and only picks the next page: the
                         // import stores no "remember_password", so the next start
                         // asks for the file's password.
                         const bool ticked = self->noAskPassword_;
                         // A failure to forget is ignored, so a finished import still leads to the
                         // next page and its message.
                         try {
                           // One left from an earlier vault would let the next start in.
                           AuthService().forgetRememberPassword();
                         } catch (const std::exception &) {
                         }
                         if (Navigator *nav = Navigator::of(self)) {
                           if (ticked)
                             nav->replace(PageRoutes::homePage());
                           else
                             nav->replace(PageRoutes::loginPage());
                         }
                         // The message is shown after the page has been replaced, so it is still
                         // visible on the page the user arrives on.
                         SnackBar::show(S::of().baseDatosImportada());
                       },
                   .onLeft = {},
                   .onFailure = [](const QString &) { SnackBar::show(OwnTexts::of().importarError()); },
                   .afterLock =
                       [](const std::optional<QString> &failure) {
                         // The remembered password is forgotten only when the import succeeded;
                         // after a failure the stored state is left unchanged.
                         if (!failure) {
                           try {
                             // As above: the next start must ask for the file's password.
                             AuthService().forgetRememberPassword();
                           } catch (const std::exception &) {
                           }
                         }
                         const QString message =
                             failure ? OwnTexts::of().importarError() : S::of().baseDatosImportada();
                         // The message waits until the app is unlocked again, so it shows on the
                         // unlocked screen rather than on the lock screen.
                         AppLockService::instance().holdUntilUnlock([message] { SnackBar::show(message); });
                       }});
}
