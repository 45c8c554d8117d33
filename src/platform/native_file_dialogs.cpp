#include "platform/native_file_dialogs.h"

#include "core/util/file_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <utility>

QString dialogFolder() {
  // Never the process's working folder: a documents folder that is not
  // there would let the dialog fall back to it.
  const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!docs.isEmpty() && QFileInfo(docs).isDir())
    return docs;
  return QDir::homePath();
}

QString proposedSavePath(const QString &proposedName) {
  return QDir(dialogFolder()).filePath(proposedName);
}

namespace {

// Drawn by Qt, not handed to the desktop: in a dialog the desktop draws the
// lock key is never heard and the lock cannot close it, so a locked window
// could still be answered an export's or an import's file.
constexpr QFileDialog::Options kOwnDialog = QFileDialog::DontUseNativeDialog;

class NativeFileDialogs : public FileDialogs {
public:
  std::optional<QString> askSaveFile(const QString &title, const QString &proposedName) override {
    // QFileDialog asks for confirmation before replacing an existing file.
    QString path =
        QFileDialog::getSaveFileName(QApplication::activeWindow(), title, proposedSavePath(proposedName),
                                     QFileDialog::tr("All files (*)"), nullptr, kOwnDialog);
    if (path.isEmpty())
      return std::nullopt;
    return path;
  }

  std::optional<QString> askOpenFile(const QString &extension) override {
    QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), dialogFolder(),
                                                QString("%1 (*.%1)").arg(extension), nullptr, kOwnDialog);
    if (path.isEmpty())
      return std::nullopt;
    return path;
  }

  void prepare() override {
    // The first dialog of a process loads icons and starts the file system
    // model's machinery (about 50 ms here); later ones reuse them.
    if (std::exchange(prepared_, true))
      return;
    QFileDialog warm(nullptr, QString(), dialogFolder());
    warm.setOptions(kOwnDialog);
    warm.setAcceptMode(QFileDialog::AcceptSave);
  }

private:
  bool prepared_ = false;
};

} // namespace

void installNativeFileDialogs() {
  setFileDialogs(std::make_unique<NativeFileDialogs>());
}
