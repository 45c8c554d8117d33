#pragma once

#include "core/model/entry_model.h"
#include "core/session/vault_import.h"
#include "platform/relay_client.h"
#include "widgets/app_dialog.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class IconButton;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class SyncStatusMessage;

// Receiving: downloads the vault file named by the typed code, warns before
// a vault of another salt replaces local entries, asks for the file's
// password and imports it through the shared merge.
class SyncReceiveModal : public AppDialog {
  Q_OBJECT
public:
  SyncReceiveModal(QWidget *context, RelayConfig relay);

  QLineEdit *codeField() const { return code_; }
  // The field's name above it, shown once the field holds text.
  QLabel *codeLabel() const { return codeLabel_; }
  QAction *pasteAction() const { return paste_; }
  QPushButton *downloadButton() const { return download_; }
  IconButton *closeButton() const { return close_; }
  SyncStatusMessage *statusLine() const { return status_; }
  std::optional<QString> statusMessage() const { return statusMessage_; }
  std::optional<QString> errorMessage() const { return errorMessage_; }
  bool isDownloading() const { return isDownloading_; }
  bool isImporting() const { return isImporting_; }
  // While the downloaded file is read, or opened, off the UI thread.
  bool isWorking() const { return working_; }

  void onPaste();
  void downloadAndImport();

  // Whether any entry is stored locally; yes when the count fails.
  static bool hasLocalDataCount();
  // The warning before local entries are replaced; `answer` gets yes or no.
  static AppDialog *showDataLossWarning(QWidget *context, std::function<void(bool)> answer);

private:
  using File = std::shared_ptr<const DownloadedFile>;
  void onDownloaded(File file);
  void askPasswordAndImport(File file, bool replaceLocal);
  void importWith(File file, bool replaceLocal, const QString &password);
  void runImport(std::shared_ptr<VaultImport> import);
  // The import ended in `error`: shown, and the dialog can be used again.
  void importFailed(const QString &error);
  void redraw();
  // Closed, or on a page that is no longer shown (the lock replaced it and
  // it awaits deletion): what the work off the thread gives is dropped.
  bool isGone() const { return isClosed() || !isVisibleTo(window()); }

  RelayClient relay_;
  std::optional<QString> statusMessage_;
  std::optional<QString> errorMessage_;
  bool isDownloading_ = false;
  bool isImporting_ = false;
  bool working_ = false;

  IconButton *close_ = nullptr;
  QLabel *codeLabel_;
  QLineEdit *code_;
  QAction *paste_;
  QPushButton *download_;
  SyncStatusMessage *status_;
};
