/*
 * Builds the receive dialog and runs its chain of steps: read the code, download from the relay,
 * parse the body in the background, check the file's shape, compare salts, ask for the password,
 * open the file in the background, then hand the import to ImportFlow. When the local salt differs
 * from the file's and local entries exist, a separate destructive warning must be accepted first.
 * isDownloading_ and isImporting_ together disable the inputs through redraw(), while working_
 * covers only the background steps. Every asynchronous callback checks a QPointer and the dialog's
 * closed or gone state before touching it.
 */
#include "pages/sync_receive_modal.h"
#include "pages/page_routes.h"

#include "core/i18n/l10n.h"
#include "core/i18n/own_texts.h"
#include "core/providers/vault_service.h"
#include "core/session/app_lock_service.h"
#include "core/util/background_task.h"
#include "pages/import_flow.h"
#include "pages/password_biometric_dialog.h"
#include "pages/sync_dialog_parts.h"
#include "ui/app_shell.h"
#include "ui/app_style.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "ui/user_error.h"
#include "widgets/icon_button.h"
#include "widgets/sync_status_message.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Shared by the warning icon and the replace button's fill.
const QColor kOrange(0xF5, 0x7C, 0x00);

QLabel *plain(const QString &text, QWidget *parent) {
  auto *label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  AppTheme::setTextRole(label, TextRole::bodyMedium);
  return label;
}

// The fixed size stops the layout from stretching the icon beyond its pixmap.
QLabel *iconLabel(AppIcons::Icon icon, const QColor &color, int size, QWidget *parent) {
  auto *label = new QLabel(parent);
  label->setPixmap(AppIcons::icon(icon, color, size).pixmap(size, size));
  label->setFixedSize(size, size);
  return label;
}

} // namespace

// Built in order: header, hidden field label, code field with a paste action, download button,
// status line. The redraw() at the end sets the initial enabled state.
SyncReceiveModal::SyncReceiveModal(QWidget *context, RelayConfig relay)
    : AppDialog(context, /*dismissible=*/false), relay_(std::move(relay)) {
  setObjectName("syncReceiveModal");
  const S &s = S::of();
  content()->addWidget(syncDialogHeader(this, s.syncReceiveData(), &close_));
  content()->addSpacing(8);

  // The field's name stays readable above it once the placeholder has
  // given way to the typed code; its room is kept so nothing moves.
  codeLabel_ = new QLabel(s.syncPasteOrType(), card());
  codeLabel_->setObjectName("syncCodeLabel");
  codeLabel_->setTextFormat(Qt::PlainText);
  AppTheme::setTextRole(codeLabel_, TextRole::labelMedium);
  // Keeping its size while hidden means the label appearing on the first typed character does not
  // push the field down.
  QSizePolicy keepRoom = codeLabel_->sizePolicy();
  keepRoom.setRetainSizeWhenHidden(true);
  codeLabel_->setSizePolicy(keepRoom);
  codeLabel_->hide();
  content()->addWidget(codeLabel_);
  content()->addSpacing(4);

  code_ = new QLineEdit(card());
  code_->setObjectName("syncCodeField");
  code_->setPlaceholderText(s.syncPasteOrType());
  code_->setAccessibleName(s.syncPasteOrType());
  codeLabel_->setBuddy(code_);
  code_->setAlignment(Qt::AlignCenter);
  code_->setMinimumHeight(48);
  QFont f = code_->font();
  f.setLetterSpacing(QFont::AbsoluteSpacing, 1);
  code_->setFont(f);
  paste_ = code_->addAction(AppIcons::icon(AppIcons::Icon::Paste, AppTheme::current().iconColor, 22),
                            QLineEdit::TrailingPosition);
  paste_->setObjectName("syncPasteAction");
  paste_->setToolTip(s.syncPaste());
  paste_->setText(s.syncPaste());
  connect(paste_, &QAction::triggered, this, &SyncReceiveModal::onPaste);
  // Shows the label for any non-empty text, including whitespace only. The download path trims it
  // later.
  connect(code_, &QLineEdit::textChanged, codeLabel_,
          [this](const QString &text) { codeLabel_->setVisible(!text.isEmpty()); });
  // Enter follows the button's enabled state, so it cannot start a second download while one is
  // running.
  connect(code_, &QLineEdit::returnPressed, this, [this] {
    if (download_->isEnabled())
      downloadAndImport();
  });
  content()->addWidget(code_);
  content()->addSpacing(12);

  download_ = new QPushButton(s.syncTitle(), card());
  download_->setObjectName("syncDownloadButton");
  download_->setIcon(AppIcons::icon(AppIcons::Icon::CloudDownload, AppTheme::current().onPrimary, 20));
  download_->setMinimumHeight(44);
  connect(download_, &QPushButton::clicked, this, &SyncReceiveModal::downloadAndImport);
  content()->addWidget(download_);

  status_ = new SyncStatusMessage(card());
  content()->addWidget(status_);
  redraw();
}

// One busy flag, from either the download or the import, disables the field, the paste action and
// the button together.
void SyncReceiveModal::redraw() {
  if (isClosed())
    return;
  const bool busy = isDownloading_ || isImporting_;
  code_->setEnabled(!busy);
  paste_->setEnabled(!busy);
  download_->setEnabled(!busy);
  status_->set(statusMessage_, errorMessage_, busy);
}

// An empty clipboard leaves the field as it is instead of clearing it.
void SyncReceiveModal::onPaste() {
  const QString text = QGuiApplication::clipboard()->text();
  if (!text.isEmpty())
    code_->setText(text);
}

// An absent count means no local entries. A thrown error counts as having entries, so a failed
// count leads to the data-loss warning rather than a silent replacement.
bool SyncReceiveModal::hasLocalDataCount() {
  try {
    const std::optional<int64_t> count = VaultService::entryCount();
    return count && *count > 0;
  } catch (const std::exception &) {
    return true;
  }
}

// The dialog cannot be dismissed and is marked destructive. Only a kYes result reaches `answer` as
// true; cancel and any other result give false. The dialog is already open when it is returned.
AppDialog *SyncReceiveModal::showDataLossWarning(QWidget *context, std::function<void(bool)> answer) {
  const S &s = S::of();
  const ThemeData &t = AppTheme::current();
  auto *dialog = new AppDialog(context, /*dismissible=*/false);
  dialog->setObjectName("syncDataLossWarning");
  QWidget *card = dialog->card();

  auto *title = new QWidget(card);
  auto *titleRow = new QHBoxLayout(title);
  titleRow->setContentsMargins(0, 0, 0, 0);
  titleRow->setSpacing(10);
  titleRow->addWidget(iconLabel(AppIcons::Icon::Warning, kOrange, 28, title), 0, Qt::AlignTop);
  auto *titleText = plain(s.syncDataReplaceTitle(), title);
  dialog->setAccessibleName(titleText->text());
  dialog->setDestructive(true);
  AppTheme::setTextRole(titleText, TextRole::headlineSmall);
  titleRow->addWidget(titleText, 1);
  dialog->content()->addWidget(title);
  dialog->content()->addSpacing(8);
  dialog->content()->addWidget(plain(s.syncDataReplaceDesc1(), card));

  auto *box = new QWidget(card);
  box->setObjectName("syncDataLossBox");
  box->setAttribute(Qt::WA_StyledBackground);
  QColor tint = t.error;
  tint.setAlphaF(0.1);
  // The object-name selector confines the tinted background and the border to the box itself, so
  // its child labels do not inherit them.
  box->setStyleSheet(QStringLiteral("QWidget#syncDataLossBox { background: %1; border: 1px solid %2; "
                                    "border-radius: 8px; }")
                         .arg(AppTheme::cssColor(tint), AppTheme::cssColor(t.error)));
  auto *boxColumn = new QVBoxLayout(box);
  boxColumn->setContentsMargins(12, 12, 12, 12);
  boxColumn->setSpacing(8);
  auto *warnRow = new QHBoxLayout;
  warnRow->setSpacing(8);
  warnRow->addWidget(iconLabel(AppIcons::Icon::Delete, t.error, 22, box), 0, Qt::AlignTop);
  auto *warning = plain(s.syncDataReplaceWarning(), box);
  warning->setObjectName("syncDataReplaceWarning");
  // The note reuses this same sheet, so both red lines draw without a box of their own.
  warning->setStyleSheet(
      QStringLiteral("color: %1; background: transparent; border: none;").arg(AppTheme::cssColor(t.error)));
  warnRow->addWidget(warning, 1);
  boxColumn->addLayout(warnRow);
  auto *note = plain(s.syncDataReplaceNote(), box);
  note->setStyleSheet(warning->styleSheet());
  boxColumn->addWidget(note);
  dialog->content()->addSpacing(4);
  dialog->content()->addWidget(box);
  dialog->content()->addSpacing(4);
  auto *proceed = plain(s.syncDataReplaceContinue(), card);
  proceed->setStyleSheet(QStringLiteral("font-weight: 700;"));
  dialog->content()->addWidget(proceed);

  dialog->addAction(s.cancelar(), [dialog] { dialog->done(AppDialog::kNo); });
  QPushButton *replace =
      dialog->addAction(s.syncReplaceMyData(), [dialog] { dialog->done(AppDialog::kYes); });
  replace->setObjectName("syncReplaceButton");
  // The width is the label's text advance plus 28 pixels, which leaves room for the button's
  // horizontal padding so the label is not clipped.
  replace->setMinimumWidth(replace->fontMetrics().horizontalAdvance(s.syncReplaceMyData()) + 28);
  // White does not read on the orange: the filled pair picks the label.
  const AppTheme::Filled orange = AppTheme::filled(QColor(Qt::white), kOrange);
  replace->setStyleSheet(
      QStringLiteral("QPushButton { background: %1; color: %2; border: none; "
                     "border-radius: 20px; padding: 8px 10px; font-size: 13px; font-weight: 600; }"
                     "QPushButton:hover, QPushButton:focus { background: %3; }"
                     "QPushButton:pressed { background: %4; }")
          .arg(AppTheme::cssColor(orange.fill), AppTheme::cssColor(orange.label),
               AppTheme::cssColor(orange.hover), AppTheme::cssColor(orange.pressed)));
  // finished fires once for each end of the dialog and is mapped to a single yes-or-no call.
  QObject::connect(dialog, &AppDialog::finished, dialog,
                   [answer = std::move(answer)](int result) { answer(result == AppDialog::kYes); });
  dialog->open();
  return dialog;
}

// The field is trimmed first, so "  ab12 " is sent as "ab12". A blank code shows an error and
// sends no request.
void SyncReceiveModal::downloadAndImport() {
  const S &s = S::of();
  const QString code = code_->text().trimmed();
  if (code.isEmpty()) {
    errorMessage_ = s.syncPasteCode();
    statusMessage_.reset();
    return redraw();
  }
  if (isClosed())
    return;
  isDownloading_ = true;
  errorMessage_.reset();
  redraw();

  QPointer<SyncReceiveModal> self(this);
  // The callback returns early when the dialog was deleted or closed while the request was in
  // flight.
  relay_.download(code, this, [self](const RelayAnswer &answer) {
    if (!self || self->isClosed())
      return;
    const S &texts = S::of(); // the language when the answer comes
    auto fail = [&](const QString &error) {
      self->errorMessage_ = error;
      self->statusMessage_.reset();
      self->isDownloading_ = false;
      self->redraw();
    };
    if (answer.failure)
      return fail(texts.syncNetworkError(*answer.failure));
    // Only status 200 counts as a download. Any other status, including 201, is reported with its
    // number.
    if (answer.status != 200)
      return fail(texts.syncDownloadError(QString::number(answer.status)));
    // Read off the UI thread: a body up to the relay's cap takes a while,
    // and the window keeps painting. The dialog still shows its progress.
    self->working_ = true;
    // The body is copied into the background closure and moved into the parser there.
    runInBackground(
        self, [body = answer.body]() mutable { return DownloadedFile::read(std::move(body)); },
        [self](BackgroundResult<DownloadedFile> &result) {
          // As on the send side, working_ is cleared before the result is possibly dropped.
          self->working_ = false;
          if (!self->isGone())
            self->onDownloaded(std::make_shared<const DownloadedFile>(result.take()));
        });
  });
}

// isDownloading_ stays true until one of the branches ends it: a failed shape, a salt error, the
// warning, or the ready path.
void SyncReceiveModal::onDownloaded(File file) {
  const S &s = S::of();
  auto fail = [this](const QString &error) {
    errorMessage_ = error;
    statusMessage_.reset();
    isDownloading_ = false;
    redraw();
  };
  switch (file->shape) {
  case DownloadedFile::Shape::Invalid:
    return fail(s.syncInvalidFile());
  case DownloadedFile::Shape::NoCrypto:
    return fail(s.syncInvalidCrypto());
  case DownloadedFile::Shape::SaltNotText:
    return fail(s.syncNetworkError(OwnTexts::of().saltNoTexto()));
  case DownloadedFile::Shape::Ready:
    break;
  }

  // A failure to read the stored salt is shown through the network-error text, using its
  // user-facing description.
  std::optional<std::string> localSalt;
  try {
    localSalt = VaultService::transfer().storedSalt();
  } catch (const std::exception &e) {
    return fail(s.syncNetworkError(userErrorText(e)));
  }
  QPointer<SyncReceiveModal> self(this);
  // The warning appears only when a local salt exists, differs from the file's salt, and local
  // entries exist or cannot be counted. With no local salt, or the same salt, the file is merged
  // without replacing local data.
  if (localSalt && *localSalt != file->salt && hasLocalDataCount()) {
    // The download flag is cleared before the warning opens, so the inputs are enabled again
    // behind it.
    isDownloading_ = false;
    statusMessage_.reset();
    redraw();
    // Declining leaves the cancelled message and ends the flow. Accepting continues with
    // replaceLocal set to true.
    showDataLossWarning(this, [self, file](bool yes) {
      if (!self || self->isClosed())
        return;
      if (!yes) {
        self->statusMessage_ = S::of().syncImportCancelled();
        return self->redraw();
      }
      self->statusMessage_ = S::of().syncDownloadReady();
      self->redraw();
      self->askPasswordAndImport(file, /*replaceLocal=*/true);
    });
    return;
  }
  statusMessage_ = s.syncDownloadReady();
  isDownloading_ = false;
  redraw();
  askPasswordAndImport(std::move(file), /*replaceLocal=*/false);
}

// Unlike on send, biometrics are not offered here. The file shared pointer is copied into the
// callback so the file outlives the password dialog.
void SyncReceiveModal::askPasswordAndImport(File file, bool replaceLocal) {
  const S &s = S::of();
  QPointer<SyncReceiveModal> self(this);
  PasswordBiometricDialog::show(
      this, /*allowBiometric=*/false, s.syncImportDbDesc(),
      [self, file, replaceLocal](const QString &password) {
        if (self && !self->isClosed())
          self->importWith(file, replaceLocal, password);
      },
      s.syncImportDbTitle());
}

// The import is shared, so the background closure and the completion callback both keep it alive.
void SyncReceiveModal::importWith(File file, bool replaceLocal, const QString &password) {
  if (isClosed())
    return;
  isImporting_ = true;
  errorMessage_.reset();
  redraw();
  QPointer<SyncReceiveModal> self(this);
  auto fail = [self](const QString &error) {
    if (self)
      self->importFailed(error);
  };
  auto import = std::make_shared<VaultImport>(VaultImport::Options::received(replaceLocal));
  // A file the import will not accept ends the flow before any background work starts.
  if (!import->receive(file))
    return fail(S::of().syncImportError(OwnTexts::of().archivoNoEsBoveda()));

  // The key derivation and the decryption run off the UI thread; they read
  // and store nothing, so a closed dialog or a lock meanwhile only drops
  // what they give.
  working_ = true;
  runInBackground(
      this, [import, typed = password.toStdString()] { return import->tryFilePassword(typed); },
      [self, fail, import](BackgroundResult<bool> &result) {
        // Cleared before the gone check, as in the download path.
        self->working_ = false;
        if (self->isGone())
          return;
        bool opened = false;
        // An exception carried out by take() is turned into an import error with its user-facing
        // text.
        try {
          opened = result.take();
        } catch (const std::exception &e) {
          return fail(S::of().syncImportError(userErrorText(e)));
        }
        // The right password on a file that holds no vault: no password helps.
        if (!opened)
          return fail(import->fileDamaged() ? S::of().syncInvalidFile() : S::of().syncWrongPassword());
        // The import object now holds the opened file, and runImport carries on with it.
        self->runImport(import);
      });
}

// Clearing isImporting_ re-enables the field, paste action and button through redraw().
void SyncReceiveModal::importFailed(const QString &error) {
  if (isClosed())
    return;
  errorMessage_ = error;
  isImporting_ = false;
  statusMessage_.reset();
  redraw();
}

void SyncReceiveModal::runImport(std::shared_ptr<VaultImport> import) {
  QPointer<SyncReceiveModal> self(this);
  auto fail = [self](const QString &error) {
    if (self)
      self->importFailed(error);
  };
  // From here the shared import: with a confirmed replacement it compares
  // against an empty vault and empties the local tables inside its one
  // transaction, so a left conflict page or any failure changes nothing.
  // It runs over the page under the dialog: the conflict page needs the
  // dialog open, but once written the stores reload even when the dialog
  // was closed meanwhile.
  QWidget *host = parentWidget();
  // The final predicate tells the flow whether the dialog is still alive and shown. On completion,
  // the navigator is looked up before done() ends the dialog, then every page is replaced with
  // home. Leaving the conflict page clears the busy state with no message.
  ImportFlow::run(
      host, std::move(import),
      {.onDone =
           [self] {
             if (!self || self->isClosed())
               return;
             self->isImporting_ = false;
             self->statusMessage_ = S::of().syncImportComplete();
             self->redraw();
             SnackBar::show(S::of().baseDatosImportada(), SnackBar::kDefaultMs);
             Navigator *nav = Navigator::of(self);
             self->done(AppDialog::kYes);
             if (nav)
               nav->replaceAll(PageRoutes::homePage());
           },
       .onLeft =
           [self] {
             if (!self || self->isClosed())
               return;
             self->isImporting_ = false;
             self->statusMessage_.reset();
             self->redraw();
           },
       .onFailure = [fail](const QString &description) { fail(S::of().syncImportError(description)); },
       .afterLock =
           [](const std::optional<QString> &failure) {
             // The lock has closed the dialog: the end is told after the next sign-in.
             const QString message =
                 failure ? S::of().syncImportError(*failure) : S::of().baseDatosImportada();
             // The message is held until the next unlock, because the lock has already closed the
             // dialog that would otherwise show it.
             AppLockService::instance().holdUntilUnlock([message] { SnackBar::show(message); });
           }},
      [self] { return self && !self->isGone(); });
}
