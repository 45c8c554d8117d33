#pragma once

#include <string>

// A new master password over an empty vault (the creation page). The keys
// first: a key store that refuses them leaves the vault as it was. A vault
// that still holds entries, or cannot be read, is then kept under a dated
// name beside the new one instead of being deleted. The plain copy of the
// password is stored only with `keepPlainCopy` (it serves a biometric
// prompt), and "remember_password" is `rememberPassword`. The new vault is
// opened. Throws the key store's, the preferences' or the file's error.
void createVault(const std::string &password, bool rememberPassword, bool keepPlainCopy);
