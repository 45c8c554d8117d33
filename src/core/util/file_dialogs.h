#pragma once

#include <QString>
#include <memory>
#include <optional>

// The platform's native save and open dialogs, behind an interface the core
// can call without widgets: the application installs the real dialogs at
// start-up, tests install their own answers.
class FileDialogs {
public:
  virtual ~FileDialogs() = default;
  // A save dialog with an all-files filter that asks before replacing a file.
  virtual std::optional<QString> askSaveFile(const QString &title, const QString &proposedName) = 0;
  // An open dialog for one file, showing only files ending in "." + extension.
  virtual std::optional<QString> askOpenFile(const QString &extension) = 0;
  // Pays the dialogs' one-time set-up ahead, at a moment the window waits
  // anyway, so the first dialog opens without holding the window that long;
  // only the first call does anything.
  virtual void prepare() {}
};

// The installed dialogs; until something is installed every dialog counts as
// cancelled.
FileDialogs &fileDialogs();
void setFileDialogs(std::unique_ptr<FileDialogs> dialogs);
