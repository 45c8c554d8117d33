// The application as the window benchmarks run it: a seeded vault handed to
// fresh processes with its keys, and the window opened on a first page over
// whatever vault VaultDatabase points at.
#pragma once

#include "app/main_app.h"
#include "bench_vault.h"
#include "core/database/vault_database.h"
#include "core/platform/default_secure_store.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace bench {

// A vault of `perKind` entries per kind seeded in `dir` through VaultDatabase,
// whose keys land in `keys`, then let go of so that children can open it.
struct VaultForChildren {
  double seedMs = 0;
  std::string salt, key;                    // for inFreshProcess
  std::unique_ptr<QTemporaryDir> elsewhere; // where VaultDatabase points meanwhile
};
inline VaultForChildren seedForChildren(MemorySecureStore &keys, const QString &dir, int perKind,
                                        const DateFn &date) {
  VaultDatabase &db = VaultDatabase::instance();
  db.setDirectory(dir);
  VaultForChildren out;
  out.seedMs = ms([&] { seedVault(db, perKind, date); });
  db.closeDatabase();
  out.elsewhere = std::make_unique<QTemporaryDir>(); // lets go of the vault's lock
  db.setDirectory(out.elsewhere->path());
  out.salt = keys.entries.at("SALT_FOR_PASSWORD");
  out.key = keys.entries.at("MASTER_PASSWORD_DERIVED");
  return out;
}

// In the child: the vault in `dir` under the keys its parent handed over.
inline void openHandedVault(const QString &dir) {
  auto backend = std::make_unique<MemorySecureStore>();
  takeHandedKeys(*backend);
  setDefaultSecureStoreBackend(std::move(backend));
  VaultDatabase::instance().setDirectory(dir);
}

// A few turns of the event loop: what the first frame sets off.
inline void settle() {
  for (int i = 0; i < 5; ++i)
    QApplication::processEvents();
}

inline int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The main window and the application in it, opened on `firstPage` once
// start() is called.
struct AppWindow {
  explicit AppWindow(std::function<QWidget *()> firstPage)
      : root(prepared(window), {.trayAvailable = false,
                                .exitProcess = [](int) {},
                                .clock = {},
                                .firstPage = std::move(firstPage)}) {}

  QWidget window;
  MainApp root;

private:
  static QWidget &prepared(QWidget &window) {
    prepareMainWindow(window);
    return window;
  }
};

} // namespace bench
