#pragma once

#include "core/platform/secure_store.h"

#include <memory>

// The process-wide handle that every "default options" handle reaches: one
// cache for all of them, so a write through one is seen by all.
SecureStore &defaultSecureStore();
// Forgets every key the default handle holds in memory (lock, logout).
void dropSecureStoreCache();
// Replaces the backend behind the default handle (tests, start-up). The
// handle itself stays the same object: long-lived holders such as VaultDatabase
// keep a reference to it.
void setDefaultSecureStoreBackend(std::unique_ptr<SecureStore> backend);
