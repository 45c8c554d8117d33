#include "pages/login_page.h"
#include "pages/page_routes.h"

#include "core/i18n/l10n.h"
#include "core/i18n/own_texts.h"
#include "core/util/background_task.h"
#include "ui/app_style.h"
#include "ui/navigation_helper.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "ui/user_error.h"
#include "widgets/app_dialog.h"
#include "widgets/card_header.h"
#include "widgets/circle_icon_button.h"
#include "widgets/custom_button.h"
#include "widgets/custom_card.h"
#include "widgets/custom_form_field.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

QString LoginPage::tooManyAttempts() {
  return OwnTexts::of().demasiadosIntentos();
}
QString LoginPage::secondsSuffix(std::int64_t seconds) {
  return seconds == 1 ? OwnTexts::of().segundoFin() : OwnTexts::of().segundosFin();
}
QString LoginPage::waitText() {
  return OwnTexts::of().esperaMedio();
}
QString LoginPage::noAuthInfo() {
  return OwnTexts::of().sinInformacionAutenticacion();
}
QString LoginPage::resetTitle() {
  return OwnTexts::of().restablecerTitulo();
}
QString LoginPage::resetText() {
  return OwnTexts::of().restablecerTexto();
}

LoginPage::LoginPage(QWidget *parent, LoginLockout::Clock clock)
    : QWidget(parent), signIn_(std::move(clock)), passwordControllerLogin_(new TextController(this)) {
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
                           .tooltip = resetTitle(),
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
  // The reset, which wipes everything, comes after signing in.
  QWidget::setTabOrder(button_, resetButton_);

  column->addWidget(card);
  column->addSpacing(80);
  column->addStretch(1);
  scroll->setWidget(body);
  outer->addWidget(scroll);

  retranslate();
  connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, this, &LoginPage::retranslate);
}

// However the page comes to be shown (the start, the lock, the window shown
// again from the tray), typing goes into the password.
void LoginPage::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  if (window() != watchedWindow_) {
    if (watchedWindow_)
      watchedWindow_->removeEventFilter(this);
    watchedWindow_ = window();
    watchedWindow_->installEventFilter(this);
  }
  if (field_->isEnabled())
    field_->setFocus(Qt::OtherFocusReason);
}

// A window that comes back with nothing of the page focused (it was first
// shown while hidden) puts the keys into the password too.
bool LoginPage::eventFilter(QObject *watched, QEvent *event) {
  if (watched == watchedWindow_ && event->type() == QEvent::WindowActivate && isVisible() &&
      field_->isEnabled()) {
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !isAncestorOf(focus))
      field_->setFocus(Qt::OtherFocusReason);
  }
  return QWidget::eventFilter(watched, event);
}

void LoginPage::retranslate() {
  title_->setText(S::of().iniciarSesion());
  field_->setLabel(S::of().password());
  button_->setText(S::of().iniciar());
}

void LoginPage::setChecking(bool on) {
  checking_ = on;
  // Nothing to press while the check runs; the text stays as it is checked.
  button_->setEnabled(!on);
  resetButton_->setEnabled(!on);
  field_->editor()->setReadOnly(on);
}

void LoginPage::login() {
  // One check at a time: a press while one runs starts nothing.
  if (checking_)
    return;
  if (const auto wait = signIn_.refusedFor()) {
    SnackBar::show(tooManyAttempts() + QString::number(*wait) + secondsSuffix(*wait));
    return;
  }
  setChecking(true);
  QPointer<LoginPage> self(this);
  std::optional<PasswordCheck> check;
  try {
    // Exactly as typed: a blank at either end is part of the password.
    check = signIn_.check(passwordControllerLogin_->text().toStdString());
  } catch (const std::exception &e) {
    // The key store failed: say so; nothing is counted.
    if (self)
      setChecking(false);
    SnackBar::show(userErrorText(e));
    return;
  }
  if (!check) {
    if (self)
      setChecking(false);
    SnackBar::show(noAuthInfo());
    return;
  }
  if (!self)
    return; // the key store's wait let the page go
  // The derivation takes a while: on a worker, while the window keeps
  // painting. A page gone by then gets no answer.
  runInBackground(
      this, [check = std::move(*check)] { return check.matches(); },
      [this](BackgroundResult<bool> &result) {
        // A page its stack has let go of (the lock put a new one there)
        // acts on nothing.
        if (Navigator *nav = Navigator::of(this); nav && nav->top() != this) {
          setChecking(false);
          return;
        }
        bool right = false;
        try {
          right = result.take();
        } catch (const std::exception &e) {
          setChecking(false);
          SnackBar::show(userErrorText(e));
          return;
        }
        answer(right);
      });
}

void LoginPage::answer(bool right) {
  QPointer<LoginPage> self(this);
  try {
    if (right) {
      // A refusal still shown has had its say; what the sign-in itself
      // releases (a work's end held over the lock) is shown after this.
      if (SnackBar *bar = SnackBar::instance())
        bar->dismiss();
      VaultPreload *preload = signIn_.accept();
      setChecking(false);
      // The entries are read on a worker while the home screen fades in.
      NavigationHelper::pushReplacementFast(this, PageRoutes::homePage(preload));
      return;
    }
    const auto wait = signIn_.refuse();
    setChecking(false);
    QString message = S::of().contrasenaIncorrecta();
    if (wait) {
      // Two sentences: the first keeps its full stop before the wait.
      if (!message.endsWith(QLatin1Char('.')))
        message += QLatin1Char('.');
      message += waitText() + QString::number(*wait) + secondsSuffix(*wait);
    }
    SnackBar::show(message);
  } catch (const std::exception &e) {
    // The key store or the database failed: say so; nothing is counted.
    if (self)
      setChecking(false);
    SnackBar::show(userErrorText(e));
  }
}

void LoginPage::confirmReset() {
  auto *dialog = new AppDialog(this, /*dismissible=*/true);
  dialog->setObjectName("resetDialog");
  dialog->setDestructive(true);
  dialog->setTitle(resetTitle());
  dialog->setText(resetText());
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
    account_.reset();
  } catch (const std::exception &e) {
    SnackBar::show(userErrorText(e));
    return;
  }
  NavigationHelper::pushReplacementFast(this, PageRoutes::splashScreen());
}
