#include "platform/native_file_dialogs.h"

#include "platform/file_dialogs.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString documentsFolder() {
  const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return docs.isEmpty() ? QDir::homePath() : docs;
}

} // namespace

// "exported_data.json" is proposed as "exported_data-2026-12-16.json" in the
// user's documents folder, so exports of different days do not overwrite
// each other by default.
QString proposedSavePath(const QString &proposedName, const QDate &today) {
  const QFileInfo name(proposedName);
  const QString suffix = name.suffix().isEmpty() ? QString() : QStringLiteral(".") + name.suffix();
  return QDir(documentsFolder())
      .filePath(name.completeBaseName() + QStringLiteral("-") + today.toString(Qt::ISODate) + suffix);
}

namespace {

class NativeFileDialogs : public FileDialogs {
public:
  std::optional<QString> askSaveFile(const QString &title, const QString &proposedName) override {
    // QFileDialog asks for confirmation before replacing an existing file.
    QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(), title,
                                                proposedSavePath(proposedName, QDate::currentDate()),
                                                QFileDialog::tr("All files (*)"));
    if (path.isEmpty())
      return std::nullopt;
    return path;
  }

  std::optional<QString> askOpenFile(const QString &extension) override {
    QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), documentsFolder(),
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
