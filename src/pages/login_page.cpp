#include "pages/login_page.h"
#include "core/platform/default_secure_store.h"
#include "pages/page_routes.h"

#include "core/database/vault_preload.h"
#include "core/i18n/l10n.h"
#include "core/i18n/own_texts.h"
#include "core/providers/vault_service.h"
#include "core/session/app_lock_service.h"
#include "ui/app_style.h"
#include "ui/keyboard_focus.h"
#include "ui/navigation_helper.h"
#include "ui/snack_bar.h"
#include "ui/user_error.h"
#include "widgets/app_dialog.h"
#include "widgets/card_header.h"
#include "widgets/circle_icon_button.h"
#include "widgets/custom_button.h"
#include "widgets/custom_card.h"
#include "widgets/custom_form_field.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>

// ---- lock-out ---------------------------------------------------------------

LoginLockout::LoginLockout(Clock clock) : clock_(std::move(clock)) {
  if (!clock_) {
    clock_ = [] {
      using namespace std::chrono;
      return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    };
  }
}

std::int64_t LoginLockout::lockoutMsAfter(int n) {
  if (n < 3)
    return 0;
  if (n >= 5)
    return 60'000;
  return 1000LL << (n - 2); // 2 s, 4 s
}

std::int64_t LoginLockout::secondsLeft() const {
  if (!lockoutUntil_)
    return 0;
  // Whole seconds, cut down; the last second still says 1, never "0 segundos".
  return std::max<std::int64_t>(1, (*lockoutUntil_ - clock_()) / 1000);
}

std::optional<std::int64_t> LoginLockout::refusedFor() const {
  if (!lockoutUntil_ || clock_() >= *lockoutUntil_)
    return std::nullopt;
  return secondsLeft();
}

std::optional<std::int64_t> LoginLockout::recordWrong() {
  ++failedAttempts_;
  const std::int64_t ms = lockoutMsAfter(failedAttempts_);
  if (ms == 0)
    return std::nullopt;
  lockoutUntil_ = clock_() + ms;
  return secondsLeft();
}

void LoginLockout::recordRight() {
  failedAttempts_ = 0;
  lockoutUntil_.reset();
}

// ---- page -------------------------------------------------------------------

QString LoginPage::kTooManyAttempts() {
  return OwnTexts::of().demasiadosIntentos();
}
QString LoginPage::kSecondsSuffix() {
  return OwnTexts::of().segundosFin();
}
QString LoginPage::kWait() {
  return OwnTexts::of().esperaMedio();
}
QString LoginPage::kNoAuthInfo() {
  return OwnTexts::of().sinInformacionAutenticacion();
}
QString LoginPage::kResetTitle() {
  return OwnTexts::of().restablecerTitulo();
}
QString LoginPage::kResetText() {
  return OwnTexts::of().restablecerTexto();
}

LoginPage::LoginPage(QWidget *parent, LoginLockout::Clock clock)
    : QWidget(parent), authService(defaultSecureStore()), secureStorage(defaultSecureStore()),
      encryptionHelper(secureStorage), lockout_(std::move(clock)),
      passwordControllerLogin_(new TextController(this)) {
  setObjectName("loginPage");
  AppTheme::setSurface(this, "surfaceContainer");
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(15, 15, 15, 15);

  auto *scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFocusPolicy(Qt::NoFocus); // no invisible Tab stop
  auto *body = new QWidget(scroll);
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->addStretch(1);

  auto *card = new CustomCard({}, body);
  const CardHeader header =
      addCardHeader(card, {.titleName = "loginTitle",
                           // headlineLarge at 30, bold.
                           .titleStyle = QStringLiteral("font-size: 30px; font-weight: 700;"),
                           .icon = AppIcons::Icon::Key,
                           .tooltip = kResetTitle(),
                           .onPressed = [this] { confirmReset(); },
                           .buttonName = "loginResetButton"});
  title_ = header.title;
  resetButton_ = header.button;

  // Not in a form: the button compares whatever is typed, empty included.
  field_ = new CustomFormField({.label = S::of().password(),
                                .isPassword = true,
                                .readOnly = false,
                                .controller = passwordControllerLogin_,
                                .isRequired = true},
                               card);
  field_->setObjectName("loginPassword");
  card->addWidget(field_);
  card->addSpacing(20);

  button_ = new CustomButton(
      S::of().iniciar(), [this] { login(); }, card);
  button_->setObjectName("loginButton");
  button_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  card->addWidget(button_);
  // Enter in the field signs in like the button (and not while a check runs).
  field_->setSubmits(button_);
  focusOnShow(this, field_);

  column->addWidget(card);
  column->addSpacing(80);
  column->addStretch(1);
  scroll->setWidget(body);
  outer->addWidget(scroll);

  retranslate();
  connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, this, &LoginPage::retranslate);
}

void LoginPage::retranslate() {
  title_->setText(S::of().iniciarSesion());
  field_->setLabel(S::of().password());
  button_->setText(S::of().iniciar());
}

void LoginPage::login() {
  // One check at a time: a press while one runs starts nothing.
  if (checking_)
    return;
  if (const auto wait = lockout_.refusedFor()) {
    SnackBar::show(kTooManyAttempts() + QString::number(*wait) + kSecondsSuffix());
    return;
  }
  checking_ = true;
  button_->setEnabled(false);
  QPointer<LoginPage> self(this);
  const auto finish = [&] {
    if (!self)
      return;
    checking_ = false;
    button_->setEnabled(true);
  };
  try {
    if (encryptionHelper.getStoredSalt().empty()) {
      finish();
      SnackBar::show(kNoAuthInfo());
      return;
    }
    // Exactly as typed: a blank at either end is part of the password.
    const std::string typed = passwordControllerLogin_->text().toStdString();
    if (encryptionHelper.verifyPassword(typed)) {
      lockout_.recordRight();
      AppLockService::instance().unlock();
      VaultService::open();
      finish();
      // The entries are read on a worker while the home screen fades in.
      NavigationHelper::pushReplacementFast(this, PageRoutes::homePage(VaultPreload::start()));
      return;
    }
    const auto wait = lockout_.recordWrong();
    finish();
    QString message = S::of().contrasenaIncorrecta();
    if (wait) {
      // Two sentences: the first keeps its full stop before the wait.
      if (!message.endsWith(QLatin1Char('.')))
        message += QLatin1Char('.');
      message += kWait() + QString::number(*wait) + kSecondsSuffix();
    }
    SnackBar::show(message);
  } catch (const std::exception &e) {
    // The key store or the database failed: say so; nothing is counted.
    finish();
    SnackBar::show(userErrorText(e));
  }
}

void LoginPage::confirmReset() {
  auto *dialog = new AppDialog(this, /*dismissible=*/true);
  dialog->setObjectName("resetDialog");
  dialog->setTitle(kResetTitle());
  dialog->setText(kResetText());
  dialog->addAction(S::of().cancelar(), [dialog] { dialog->done(AppDialog::kNo); });
  dialog->addAction(S::of().confirmar(), [dialog] { dialog->done(AppDialog::kYes); });
  // Destructive: no default, Enter does nothing.
  dialog->setDefaultAction(nullptr);
  QPointer<LoginPage> self(this);
  connect(dialog, &AppDialog::finished, this, [self](int answer) {
    if (self && answer == AppDialog::kYes)
      self->reset();
  });
  dialog->open();
}

void LoginPage::reset() {
  try {
    VaultService::deleteFile();
    authService.resetAuthPreferences();
  } catch (const std::exception &e) {
    SnackBar::show(userErrorText(e));
    return;
  }
  NavigationHelper::pushReplacementFast(this, PageRoutes::splashScreen());
}
