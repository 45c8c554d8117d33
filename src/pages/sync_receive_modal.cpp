#include "pages/sync_receive_modal.h"

#include "components/icon_button.h"
#include "components/password_biometric_dialog.h"
#include "components/sync_status_message.h"
#include "database/credentials_db_helper.h"
#include "database/vault_file.h"
#include "generated/l10n.h"
#include "main_app.h"
#include "pages/home_view_page.h"
#include "pages/import_flow.h"
#include "pages/sync_options_page.h"
#include "utils/app_style.h"
#include "utils/navigator.h"
#include "utils/snack_bar.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

namespace {

const QColor kOrange(0xF5, 0x7C, 0x00);

QLabel *plain(const QString &text, QWidget *parent) {
  auto *label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  AppTheme::setTextRole(label, TextRole::bodyMedium);
  return label;
}

QLabel *iconLabel(AppIcons::Icon icon, const QColor &color, int size, QWidget *parent) {
  auto *label = new QLabel(parent);
  label->setPixmap(AppIcons::icon(icon, color, size).pixmap(size, size));
  label->setFixedSize(size, size);
  return label;
}

} // namespace

SyncReceiveModal::SyncReceiveModal(QWidget *context, RelayConfig relay)
    : AppDialog(context, /*dismissible=*/false), relay_(std::move(relay)), app_(MainAppState::of(context)) {
  setObjectName("syncReceiveModal");
  const S &s = S::of();
  content()->addWidget(syncDialogHeader(this, s.syncReceiveData(), &close_));
  content()->addSpacing(8);

  code_ = new QLineEdit(card());
  code_->setObjectName("syncCodeField");
  code_->setPlaceholderText(s.syncPasteOrType());
  code_->setAccessibleName(s.syncPasteOrType());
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

void SyncReceiveModal::redraw() {
  if (isClosed())
    return;
  const bool busy = isDownloading_ || isImporting_;
  code_->setEnabled(!busy);
  paste_->setEnabled(!busy);
  download_->setEnabled(!busy);
  status_->set(statusMessage_, errorMessage_, busy);
}

void SyncReceiveModal::onPaste() {
  const QString text = QGuiApplication::clipboard()->text();
  if (!text.isEmpty())
    code_->setText(text);
}

bool SyncReceiveModal::hasLocalDataCount() {
  try {
    SQLite::Statement q(DBHelper::instance().database(),
                        "SELECT (SELECT COUNT(*) FROM credentials) + (SELECT COUNT(*) FROM notes) + "
                        "(SELECT COUNT(*) FROM tokens) + (SELECT COUNT(*) FROM servers) + "
                        "(SELECT COUNT(*) FROM databases) AS total");
    if (!q.executeStep() || q.getColumn(0).isNull())
      return false;
    return q.getColumn(0).getInt64() > 0;
  } catch (const std::exception &) {
    return true;
  }
}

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
  replace->setMinimumWidth(replace->fontMetrics().horizontalAdvance(s.syncReplaceMyData()) + 28);
  replace->setStyleSheet(
      QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                     "border-radius: 20px; padding: 8px 10px; font-size: 13px; font-weight: 600; }")
          .arg(AppTheme::cssColor(kOrange)));
  QObject::connect(dialog, &AppDialog::finished, dialog,
                   [answer = std::move(answer)](int result) { answer(result == AppDialog::kYes); });
  dialog->open();
  return dialog;
}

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
  relay_.download(code, this, [self](const RelayAnswer &answer) {
    if (!self || self->isClosed())
      return;
    const S &s = S::of();
    auto fail = [&](const QString &error) {
      self->errorMessage_ = error;
      self->statusMessage_.reset();
      self->isDownloading_ = false;
      self->redraw();
    };
    if (answer.failure)
      return fail(s.syncNetworkError(*answer.failure));
    if (answer.status != 200)
      return fail(s.syncDownloadError(QString::number(answer.status)));

    std::string text = answer.body.toStdString();
    nlohmann::json file = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (file.is_discarded() || !(file.is_object() || file.is_null()))
      return fail(s.syncInvalidFile());
    if (file.is_null() || !file.contains("salt") || file["salt"].is_null())
      return fail(s.syncInvalidCrypto());
    if (!file["salt"].is_string())
      return fail(s.syncNetworkError(QStringLiteral("\"salt\" is not a text")));
    const std::string salt = file["salt"].get<std::string>();
    file = nullptr;

    std::optional<std::string> localSalt;
    try {
      localSalt = DBHelper::instance().secureStorage.read(kSaltKey);
    } catch (const std::exception &e) {
      return fail(s.syncNetworkError(QString::fromUtf8(e.what())));
    }
    if (localSalt && *localSalt != salt && hasLocalDataCount()) {
      self->isDownloading_ = false;
      self->statusMessage_.reset();
      self->redraw();
      showDataLossWarning(self, [self, text = std::move(text)](bool yes) {
        if (!self || self->isClosed())
          return;
        if (!yes) {
          self->statusMessage_ = S::of().syncImportCancelled();
          return self->redraw();
        }
        self->statusMessage_ = S::of().syncDownloadReady();
        self->redraw();
        self->askPasswordAndImport(text, /*replaceLocal=*/true);
      });
      return;
    }
    self->statusMessage_ = s.syncDownloadReady();
    self->isDownloading_ = false;
    self->redraw();
    self->askPasswordAndImport(text, /*replaceLocal=*/false);
  });
}

void SyncReceiveModal::askPasswordAndImport(const std::string &fileText, bool replaceLocal) {
  const S &s = S::of();
  QPointer<SyncReceiveModal> self(this);
  PasswordBiometricDialog::show(
      this, /*allowBiometric=*/false, s.syncImportDbDesc(),
      [self, fileText, replaceLocal](const QString &password) {
        if (self && !self->isClosed())
          self->importWith(fileText, replaceLocal, password);
      },
      s.syncImportDbTitle());
}

void SyncReceiveModal::importWith(const std::string &fileText, bool replaceLocal, const QString &password) {
  if (isClosed())
    return;
  isImporting_ = true;
  errorMessage_.reset();
  redraw();
  QPointer<SyncReceiveModal> self(this);
  auto fail = [self](const QString &error) {
    if (!self || self->isClosed())
      return;
    self->errorMessage_ = error;
    self->isImporting_ = false;
    self->statusMessage_.reset();
    self->redraw();
  };
  const S &s = S::of();
  std::optional<vault_file::Envelope> envelope = vault_file::parseEnvelope(fileText);
  if (!envelope)
    return fail(s.syncImportError(QStringLiteral("the file is not a vault file")));
  std::optional<ColumnMap> inner;
  crypto::Bytes key;
  try {
    key = EncryptionHelper::deriveKey(password.toStdString(), envelope->salt);
    inner = vault_file::open(*envelope, key);
  } catch (const std::exception &e) {
    return fail(s.syncImportError(QString::fromUtf8(e.what())));
  }
  if (!inner)
    return fail(s.syncWrongPassword());

    // From here the shared import: with a confirmed replacement it compares
    // against an empty vault and empties the local tables inside its one
    // transaction, so a left conflict page or any failure changes nothing.
    // It runs over the page under the dialog, so the stores reload even when
    // the dialog was closed meanwhile.
  QWidget *host = parentWidget();
  ImportFlow::run(
      host, OpenedVaultFile{std::move(*inner), envelope->salt, std::move(key)},
      replaceLocal ? ImportMergeSequence::Mode::ReplaceLocal : ImportMergeSequence::Mode::Merge,
      {.reloadStores = true,
       .onDone =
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
               nav->replaceAll(new HomeViewPage);
           },
       .onLeft =
           [self] {
             if (!self || self->isClosed())
               return;
             self->isImporting_ = false;
             self->statusMessage_.reset();
             self->redraw();
           },
       .onFailure = [fail](const QString &description) { fail(S::of().syncImportError(description)); }});
}

void SyncReceiveModal::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape)
    return done(kNoAnswer);
  AppDialog::keyPressEvent(event);
}
