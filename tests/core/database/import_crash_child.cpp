// Imports a vault file into a vault folder and exits; the crash test kills it
// somewhere on the way. Arguments: the vault folder, the key store's service
// name, the file, its password. Every difference is decided: conflicts
// overwritten, local-only entries kept, imported-only ones added.
#include "core/platform/keychain_store.h"
#include "support/import_child.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s <vault folder> <service> <file> <password>\n", argv[0]);
    return 2;
  }
  VaultDatabase &db = useVaultFolder(std::make_unique<KeychainSecureStore>(argv[2]), argv[1]);
  const std::optional<QByteArray> bytes = readWholeFile(argv[3]);
  if (!bytes)
    return 3;
  auto opened = openVaultFile(db, *bytes, argv[4]);
  if (!opened)
    return 4;
  try {
    takeEverythingIn(db, std::move(*opened), [] {
      std::puts("committing");
      std::fflush(stdout);
    });
  } catch (const std::exception &e) {
    std::fprintf(stderr, "import failed: %s\n", e.what());
    return 5;
  }
  db.closeDatabase();
  return 0;
}
