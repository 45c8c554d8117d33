/*
 * Holds the one installed FileDialogs in a function-local static, created on first use as dialogs
 * that return no path.
 */
#include "core/util/file_dialogs.h"

namespace {

class NoFileDialogs : public FileDialogs {
public:
  std::optional<QString> askSaveFile(const QString &, const QString &) override { return std::nullopt; }
  std::optional<QString> askOpenFile(const QString &) override { return std::nullopt; }
};

std::unique_ptr<FileDialogs> &slot() {
  static std::unique_ptr<FileDialogs> dialogs = std::make_unique<NoFileDialogs>();
  return dialogs;
}

} // namespace

FileDialogs &fileDialogs() {
  return *slot();
}

void setFileDialogs(std::unique_ptr<FileDialogs> dialogs) {
  // Installing null puts the no-path dialogs back, so the slot never holds null.
  slot() = dialogs ? std::move(dialogs) : std::make_unique<NoFileDialogs>();
}
