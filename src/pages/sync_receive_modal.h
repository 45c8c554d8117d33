#pragma once

#include "components/app_dialog.h"
#include "database/entry_model.h"
#include "utils/crypto.h"
#include "utils/relay_client.h"

#include <QPointer>
#include <functional>
#include <optional>
#include <string>

class IconButton;
class MainAppState;
class QAction;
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
  QAction *pasteAction() const { return paste_; }
  QPushButton *downloadButton() const { return download_; }
  IconButton *closeButton() const { return close_; }
  SyncStatusMessage *statusLine() const { return status_; }
  std::optional<QString> statusMessage() const { return statusMessage_; }
  std::optional<QString> errorMessage() const { return errorMessage_; }
  bool isDownloading() const { return isDownloading_; }
  bool isImporting() const { return isImporting_; }

  void onPaste();
  void downloadAndImport();

  // Whether any entry is stored locally; yes when the count fails.
  static bool hasLocalDataCount();
  // The warning before local entries are replaced; `answer` gets yes or no.
  static AppDialog *showDataLossWarning(QWidget *context, std::function<void(bool)> answer);

protected:
  // Escape is the close cross.
  void keyPressEvent(QKeyEvent *event) override;

private:
  void askPasswordAndImport(const std::string &fileText, bool replaceLocal);
  void importWith(const std::string &fileText, bool replaceLocal, const QString &password);
  void redraw();

  RelayClient relay_;
  QPointer<MainAppState> app_;
  std::optional<QString> statusMessage_;
  std::optional<QString> errorMessage_;
  bool isDownloading_ = false;
  bool isImporting_ = false;

  IconButton *close_ = nullptr;
  QLineEdit *code_;
  QAction *paste_;
  QPushButton *download_;
  SyncStatusMessage *status_;
};
