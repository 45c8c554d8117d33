#pragma once

#include "platform/relay_client.h"
#include "widgets/app_dialog.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <string>

class IconButton;
class QLabel;
class QPushButton;
class QrCodeView;
class SelectableText;
class SyncReceiveModal;
class SyncSendModal;
class SyncStatusMessage;

// The two directions of sync: send this vault through the relay, or receive
// one. Both dialogs open over the page; the page waits for neither.
class SyncOptionsPage : public QWidget {
  Q_OBJECT
public:
  explicit SyncOptionsPage(RelayConfig relay = RelayConfig::standard(), QWidget *parent = nullptr);

  SyncSendModal *showSendModal();
  SyncReceiveModal *showReceiveModal();

private:
  RelayConfig relay_;
};

// Sending: asks for the password after the first frame, exports, uploads,
// then shows the code as text and as a QR code.
class SyncSendModal : public AppDialog {
  Q_OBJECT
public:
  SyncSendModal(QWidget *context, RelayConfig relay);
  // The link and its code are wiped with the dialog.
  ~SyncSendModal() override;

  std::optional<QString> downloadUrl() const { return downloadUrl_; }
  bool isLoading() const { return isLoading_; }
  std::optional<QString> errorMessage() const { return errorMessage_; }
  // While the export runs off the UI thread.
  bool isWorking() const { return working_; }
  // From the upload's start until the relay's answer.
  bool isUploading() const { return uploading_; }
  QString code() const;

  SyncStatusMessage *statusLine() const { return status_; }
  QWidget *codeBlock() const { return codeBlock_; }
  QrCodeView *qrCode() const { return qr_; }
  SelectableText *codeLabel() const { return codeText_; }
  QPushButton *copyButton() const { return copy_; }
  IconButton *closeButton() const { return close_; }

  void startExportFlow();
  void exportAndUpload(const QString &password);

private:
  void redraw();
  void upload(const std::string &file);
  // Wipes the link and its code: a new send or the dialog's end.
  void forgetLink();
  // Closed, or on a page that is no longer shown (the lock replaced it and
  // it awaits deletion): what the work off the thread gives is dropped.
  bool isGone() const { return isClosed() || !isVisibleTo(window()); }
  bool open_() const { return !isClosed(); }

  RelayClient relay_;
  std::optional<QString> downloadUrl_;
  QString code_; // the link's code, made once
  bool isLoading_ = false;
  bool working_ = false;
  bool uploading_ = false;
  std::optional<QString> errorMessage_;

  IconButton *close_ = nullptr;
  SyncStatusMessage *status_;
  QWidget *codeBlock_;
  QVBoxLayout *codeColumn_;
  QrCodeView *qr_ = nullptr;
  SelectableText *codeText_;
  QPushButton *copy_;
};
