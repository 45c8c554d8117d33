#pragma once

// The export and the import with the file asked for through the installed
// file dialogs, as the home screen does them, for the vault tests that drive
// the file dialogs without a window.
#include "core/database/vault_file.h"
#include "core/database/vault_transfer.h"
#include "core/i18n/own_texts.h"
#include "core/util/file_dialogs.h"

#include <optional>
#include <string>

namespace vault_file_choice {

inline bool exportToChosenFile(VaultTransfer transfer, const std::string &password) {
  auto bytes = transfer.exportDatabaseToBytes(password);
  if (!bytes)
    return false;
  try {
    auto path = fileDialogs().askSaveFile(OwnTexts::of().guardarExportada(), "exported_data.json");
    if (!path || path->isEmpty())
      return false;
    // Written beside the target and renamed over it: a failed write leaves
    // the former file whole.
    return vault_file::writeWhole(*path, *bytes);
  } catch (const std::exception &) {
    return false;
  }
}

inline std::optional<std::string> chooseImportFile() {
  try {
    auto path = fileDialogs().askOpenFile("json");
    if (!path || path->isEmpty())
      return std::nullopt;
    return VaultTransfer::readImportFile(*path);
  } catch (...) {
    return std::nullopt;
  }
}

inline std::optional<OpenedVaultFile> importChosenFile(const std::string &password) {
  auto bytes = chooseImportFile();
  if (!bytes)
    return std::nullopt;
  return VaultTransfer::importDatabaseFromBytes(*bytes, password);
}

} // namespace vault_file_choice
