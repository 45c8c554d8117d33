#pragma once

#include "core/database/vault_transfer.h"

#include <optional>
#include <string>

// The export and the import with the file asked for through the installed
// file dialogs (core/platform/file_dialogs.h).
namespace vault_file_choice {

// Exports and writes the file the save dialog names; false on a wrong
// password, a cancel or a failed write.
bool exportToChosenFile(VaultTransfer transfer, const std::string &password);
// The bytes of a file the user picks in the open dialog; nothing on cancel
// or a read error.
std::optional<std::string> chooseImportFile();
std::optional<OpenedVaultFile> importChosenFile(const std::string &password);

} // namespace vault_file_choice
