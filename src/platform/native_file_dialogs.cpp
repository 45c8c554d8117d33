#include "platform/native_file_dialogs.h"

#include "platform/file_dialogs.h"

#include <QApplication>
#include <QFileDialog>

namespace {

class NativeFileDialogs : public FileDialogs {
public:
  std::optional<QString> askSaveFile(const QString &title, const QString &proposedName) override {
    // QFileDialog asks for confirmation before replacing an existing file.
    QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(), title, proposedName,
                                                QFileDialog::tr("All files (*)"));
    if (path.isEmpty())
      return std::nullopt;
    return path;
  }

  std::optional<QString> askOpenFile(const QString &extension) override {
    QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), QString(),
                                                QString("%1 (*.%1)").arg(extension));
    if (path.isEmpty())
      return std::nullopt;
    return path;
  }
};

} // namespace

void installNativeFileDialogs() {
  setFileDialogs(std::make_unique<NativeFileDialogs>());
}
