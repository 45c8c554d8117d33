/*
 * Shows a page with a send choice and a receive choice, each opening its own non-blocking dialog.
 * Sending runs in a fixed order: the password dialog after the first frame, then export
 * preparation on the UI thread, the export itself in the background, an optional prompt about
 * unreadable entries, and the relay upload. On success the link is kept and its code is shown as a
 * QR code and as text. The flags isLoading_, working_, uploading_ and errorMessage_ are the shared
 * state that redraw() turns into the visible status. The link and code are wiped before each new
 * send and again when the dialog is destroyed.
 */
#include "pages/sync_options_page.h"
#include "pages/sync_dialog_parts.h"

#include "core/i18n/l10n.h"
#include "core/providers/vault_service.h"
#include "core/util/background_task.h"
#include "pages/export_unreadable_prompt.h"
#include "pages/password_biometric_dialog.h"
#include "pages/sync_receive_modal.h"
#include "ui/app_style.h"
#include "ui/secret_text.h"
#include "ui/snack_bar.h"
#include "widgets/custom_app_bar.h"
#include "widgets/icon_button.h"
#include "widgets/qr_code_view.h"
#include "widgets/selectable_text.h"
#include "widgets/sync_status_message.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <openssl/crypto.h>
#include <utility>

namespace {

// A large icon on a disc tinted with the primary colour.
class SyncCircleButton : public QAbstractButton {
public:
  // The tooltip doubles as the accessible name because the button has no text of its own. The
  // 112-pixel size matches paintEvent, which centres a 56-pixel icon at offset 28 (28 + 56 + 28 =
  // 112).
  SyncCircleButton(AppIcons::Icon icon, const QString &tip, QWidget *parent)
      : QAbstractButton(parent), icon_(icon) {
    setToolTip(tip);
    setAccessibleName(tip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(112, 112);
  }

protected:
  // The disc's opacity is 0.28 while pressed, 0.2 on hover or focus, and 0.14 at rest. The ellipse
  // is inset by one pixel so that the 2-pixel focus pen stays inside the widget.
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeData &t = AppTheme::current();
    QColor disc = t.primary;
    disc.setAlphaF(isDown() ? 0.28 : underMouse() || hasFocus() ? 0.2 : 0.14);
    p.setPen(hasFocus() ? QPen(t.accentMark, 2) : Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    AppIcons::paint(p, icon_, QRectF(28, 28, 56, 56), t.accentMark);
  }
  // Both handlers only repaint, so the hover tint set through underMouse() in paintEvent follows
  // the pointer in and out.
  void enterEvent(QEnterEvent *) override { update(); }
  void leaveEvent(QEvent *) override { update(); }

private:
  AppIcons::Icon icon_;
};

// Plain text format keeps the label strings from being read as rich text.
QLabel *plainLabel(const QString &text, QWidget *parent, TextRole role) {
  auto *label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  AppTheme::setTextRole(label, role);
  return label;
}

} // namespace

// Equal stretches above and below the two choices keep them vertically centred in the scrollable
// body. Each choice stacks a circle button, a 10-pixel gap and a caption, and a 40-pixel gap
// separates the two choices.
SyncOptionsPage::SyncOptionsPage(RelayConfig relay, QWidget *parent)
    : QWidget(parent), relay_(std::move(relay)) {
  setObjectName("syncOptionsPage");
  AppTheme::setSurface(this, "surface");
  const S &s = S::of();
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new CustomAppBar(s.syncTitle(), {}, nullptr, true, false, this));

  auto *scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setFocusPolicy(Qt::NoFocus); // no invisible Tab stop
  auto *body = new QWidget(scroll);
  AppTheme::setSurface(body, "surface");
  auto *center = new QVBoxLayout(body);
  center->setContentsMargins(24, 24, 24, 24);
  center->addStretch(1);
  // Captures the layout and body by reference, so it may only be called during construction.
  auto addChoice = [&](AppIcons::Icon icon, const QString &label, auto onPressed) {
    auto *button = new SyncCircleButton(icon, label, body);
    connect(button, &QAbstractButton::clicked, this, onPressed);
    center->addWidget(button, 0, Qt::AlignHCenter);
    center->addSpacing(10);
    center->addWidget(plainLabel(label, body, TextRole::bodyLarge), 0, Qt::AlignHCenter);
  };
  addChoice(AppIcons::Icon::CloudUpload, s.syncSend(), [this] { showSendModal(); });
  center->addSpacing(40);
  addChoice(AppIcons::Icon::CloudDownload, s.syncReceive(), [this] { showReceiveModal(); });
  center->addStretch(1);
  scroll->setWidget(body);
  column->addWidget(scroll, 1);
}

// open() does not block. The export is started from a zero-delay timer whose context is the
// dialog, so the timer is dropped if the dialog is deleted first. The guard also skips the start
// when the dialog has been closed by then.
SyncSendModal *SyncOptionsPage::showSendModal() {
  auto *modal = new SyncSendModal(this, relay_);
  modal->open();
  // After the dialog's first frame.
  QPointer<SyncSendModal> guard(modal);
  QTimer::singleShot(0, modal, [guard] {
    if (guard && !guard->isClosed())
      guard->startExportFlow();
  });
  return modal;
}

// Focus goes straight to the code field so a code can be pasted or typed at once.
SyncReceiveModal *SyncOptionsPage::showReceiveModal() {
  auto *modal = new SyncReceiveModal(this, relay_);
  modal->open();
  modal->codeField()->setFocus();
  return modal;
}

// The code block starts hidden. The redraw() at the end sets the initial visibility: the status
// line is shown and the code block is hidden while no link exists.
SyncSendModal::SyncSendModal(QWidget *context, RelayConfig relay)
    : AppDialog(context, /*dismissible=*/false), relay_(std::move(relay)) {
  setObjectName("syncSendModal");
  const S &s = S::of();
  content()->addWidget(syncDialogHeader(this, s.syncSendData(), &close_));
  status_ = new SyncStatusMessage(card());
  content()->addWidget(status_);

  codeBlock_ = new QWidget(card());
  codeColumn_ = new QVBoxLayout(codeBlock_);
  codeColumn_->setContentsMargins(0, 12, 0, 0);
  codeColumn_->setSpacing(12);
  // Drawn from a copy of its own that goes with the dialog; named by the
  // code with its controls written out.
  codeText_ = new SelectableText(QString(), codeBlock_);
  codeText_->setObjectName("syncCodeText");
  codeText_->setAlignment(Qt::AlignHCenter);
  codeText_->setFocusPolicy(Qt::StrongFocus);
  AppTheme::setTextRole(codeText_, TextRole::titleLarge);
  codeText_->setStyleSheet(QStringLiteral("font-weight: 700;"));
  // Two pixels of absolute letter spacing keep the code's characters apart for reading or copying
  // by hand.
  QFont f = codeText_->font();
  f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
  codeText_->setFont(f);
  codeColumn_->addWidget(codeText_);
  copy_ = new QPushButton(s.syncCopyCode(), codeBlock_);
  copy_->setObjectName("syncCopyButton");
  copy_->setProperty("variant", "outlined");
  copy_->setIcon(AppIcons::icon(AppIcons::Icon::Copy, AppTheme::current().accentMark, 18));
  // Copies the code, not the full link, to the clipboard and confirms with a snack bar.
  connect(copy_, &QPushButton::clicked, this, [this] {
    QGuiApplication::clipboard()->setText(code());
    SnackBar::show(S::of().syncCodeCopied(), SnackBar::kDefaultMs);
  });
  codeColumn_->addWidget(copy_, 0, Qt::AlignHCenter);
  content()->addWidget(codeBlock_);
  redraw();
}

SyncSendModal::~SyncSendModal() {
  forgetLink();
}

// The data-pointer comparison detects when the code shares its buffer with the link, which happens
// when syncCodeFromLink found no marker and returned the link whole. In that case the code is not
// wiped separately, because the link's wipe covers the same buffer. Both values are then emptied.
void SyncSendModal::forgetLink() {
  if (code_.constData() != (downloadUrl_ ? downloadUrl_->constData() : nullptr))
    SecretText::wipeUnshared(code_, 1);
  if (downloadUrl_)
    SecretText::wipeUnshared(*downloadUrl_, 1);
  code_.clear();
  downloadUrl_.reset();
}

QString SyncSendModal::code() const {
  return code_;
}

// The result counts as done only when a link exists and nothing is loading. The QR view is rebuilt
// only when it is missing or the shown text differs from the code. It is inserted at index 0, so
// it sits above the code text.
void SyncSendModal::redraw() {
  if (isClosed())
    return;
  const bool done = downloadUrl_ && !isLoading_;
  status_->set(QString(), errorMessage_, isLoading_);
  status_->setVisible(!done);
  codeBlock_->setVisible(done);
  if (done && (!qr_ || codeText_->text() != code())) {
    delete qr_;
    qr_ = new QrCodeView(code_, codeBlock_);
    codeColumn_->insertWidget(0, qr_, 0, Qt::AlignHCenter);
    codeText_->setText(code_);
  }
}

// Biometrics are allowed here, unlike on receive. The password callback is guarded because the
// password dialog may answer after this dialog has closed or been deleted.
void SyncSendModal::startExportFlow() {
  const S &s = S::of();
  QPointer<SyncSendModal> self(this);
  PasswordBiometricDialog::show(
      this, /*allowBiometric=*/true, s.syncAuthExport(),
      [self](const QString &password) {
        if (self && !self->isClosed())
          self->exportAndUpload(password);
      },
      s.syncSendDbTitle());
}

// Loading starts by wiping any earlier link. Because downloadUrl_ is then empty, the redraw hides
// the code block and shows the progress line.
void SyncSendModal::exportAndUpload(const QString &password) {
  if (isClosed())
    return;
  isLoading_ = true;
  forgetLink();
  errorMessage_.reset();
  redraw();
  QPointer<SyncSendModal> self(this);
  // This is the one failure path for preparation, export and background errors. It clears loading
  // and shows the export error, and does nothing once the dialog is gone or closed.
  auto exportFailed = [self] {
    if (!self || self->isClosed())
      return;
    self->errorMessage_ = S::of().syncExportError();
    self->isLoading_ = false;
    self->redraw();
  };
  // The keys are read here, on the key store's thread; the export itself
  // runs off it while the indicator turns.
  std::optional<PreparedExport> prepared;
  // A throw and an empty result are both treated as an export failure, and neither sets working_.
  try {
    prepared = VaultService::transfer().prepareFileExport();
  } catch (const std::exception &) {
    return exportFailed();
  }
  if (!prepared)
    return exportFailed();
  working_ = true;
  // A null file marks a failed export. The unreadable count is filled in by the export run.
  struct Built {
    // The export's own bytes, uploaded as they are: a copy of a whole vault
    // file costs the send as much as a good part of the upload.
    std::shared_ptr<const std::string> file;
    size_t unreadable = 0; // entries the file holds without all their fields
  };
  // The prepared export moves into a shared_ptr so the background closure owns it. The password is
  // copied into a std::string that only that closure touches.
  runInBackground(
      this,
      [prepared = std::make_shared<PreparedExport>(std::move(*prepared)),
       typed = password.toStdString()]() mutable {
        Built out;
        std::optional<std::string> bytes = prepared->run(typed, &out.unreadable);
        // The typed password is overwritten as soon as the export has used it, whether or not
        // bytes came back.
        OPENSSL_cleanse(typed.data(), typed.size());
        if (bytes)
          out.file = std::make_shared<const std::string>(std::move(*bytes));
        return out;
      },
      [self, exportFailed](BackgroundResult<Built> &result) {
        // working_ is cleared before the isGone() check, so isWorking() reports false even when
        // the result is dropped.
        self->working_ = false;
        if (self->isGone())
          return;
        // A background failure yields a default Built whose file is null, which takes the same
        // exportFailed path as an export returning no bytes.
        Built built = result.valueOr(Built{});
        if (!built.file)
          return exportFailed();
        // The file moves into the prompt's callback and is uploaded only if the user goes on.
        // Declining clears loading, and with no link that redraw shows the plain status line
        // again.
        askExportUnreadable(self, built.unreadable, [self, file = std::move(built.file)](bool goOn) {
          if (!self || self->isClosed())
            return;
          if (goOn)
            return self->upload(*file);
          // Not sent: the page is as before the send.
          self->isLoading_ = false;
          self->redraw();
        });
      });
}

// uploading_ stays true from here until the relay answers. The callback clears it before the
// closed check, so the flag reflects the finished request even for a closed dialog.
void SyncSendModal::upload(const std::string &file) {
  QPointer<SyncSendModal> self(this);
  uploading_ = true;
  relay_.upload(file, this, [self](const RelayAnswer &answer) {
    if (!self)
      return;
    self->uploading_ = false;
    if (self->isClosed())
      return;
    const S &s = S::of();
    self->isLoading_ = false;
    // The checks run in order: a transport failure, then any status other than 200 or 201, then a
    // link that cannot be read, then an empty link. Only after all of them is the link stored and
    // its code derived.
    if (answer.failure) {
      self->errorMessage_ = s.syncNetworkError(*answer.failure);
    } else if (answer.status != 200 && answer.status != 201) {
      self->errorMessage_ = s.syncUploadError(QString::number(answer.status));
    } else {
      RelayClient::UploadLink read = RelayClient::readUploadLink(answer.body);
      if (read.failure) {
        self->errorMessage_ = s.syncNetworkError(*read.failure);
      } else if (read.link.isEmpty()) {
        self->errorMessage_ = s.syncLinkError();
      } else { // only its code is shown: the receiving side asks the built-in relay for it
        // std::exchange leaves read.link empty, so the wipe below affects it only when the link
        // was not taken.
        self->downloadUrl_ = std::exchange(read.link, QString());
        self->code_ = syncCodeFromLink(*self->downloadUrl_);
      }
      // After this, the response body is overwritten only when its buffer is unshared, so no other
      // QByteArray holding the same bytes is changed underneath.
      SecretText::wipeUnshared(read.link, 1);
    }
    // The answer carries the link; nothing reads it after this.
    if (answer.body.isDetached())
      OPENSSL_cleanse(const_cast<char *>(answer.body.constData()), size_t(answer.body.size()));
    self->redraw();
  });
}
