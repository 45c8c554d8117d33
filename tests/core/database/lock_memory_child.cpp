// Loads a vault through the stores, imports a vault file into it, loads
// again, then does to the stores and the key cache what the lock does, says
// "locked" and waits on its input, so that the test can read its memory.
// Arguments: the vault folder, the salt, the derived key (base64), the file,
// its password. It is never told a single entry text.
#include "core/crypto/encryption_helper.h"
#include "core/providers/entry_provider.h"
#include "support/import_child.h"

#include <QCoreApplication>
#include <cstdio>
#include <memory>

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s <vault folder> <salt> <derived key> <file> <password>\n", argv[0]);
    return 2;
  }
  auto keys = std::make_unique<MemorySecureStore>();
  keys->entries[kSaltKey] = argv[2];
  keys->entries[kDerivedKey] = argv[3];
  VaultDatabase &db = useVaultFolder(std::move(keys), argv[1]);

  EntryProvider<Credential> credentials;
  EntryProvider<Note> notes;
  EntryProvider<DatabaseAccess> databases;
  EntryProvider<ServerAccess> servers;
  EntryProvider<Token> tokens;
  auto loadStores = [&] {
    VaultLoad all = db.loadAll();
    credentials.loadFrom(std::move(all.part<Credential>().entries), all.part<Credential>().error);
    notes.loadFrom(std::move(all.part<Note>().entries), all.part<Note>().error);
    databases.loadFrom(std::move(all.part<DatabaseAccess>().entries), all.part<DatabaseAccess>().error);
    servers.loadFrom(std::move(all.part<ServerAccess>().entries), all.part<ServerAccess>().error);
    tokens.loadFrom(std::move(all.part<Token>().entries), all.part<Token>().error);
  };
  try {
    loadStores();
    const std::optional<QByteArray> bytes = readWholeFile(argv[4]);
    if (!bytes) {
      std::fprintf(stderr, "cannot read %s\n", argv[4]);
      return 3;
    }
    auto opened = openVaultFile(db, *bytes, argv[5]);
    if (!opened) {
      std::fputs("the file does not open\n", stderr);
      return 4;
    }
    takeEverythingIn(db, std::move(*opened));
    loadStores();
  } catch (const std::exception &e) {
    std::fprintf(stderr, "failed: %s\n", e.what());
    return 5;
  }
  std::printf("loaded %zu %zu\n", credentials.entries().size(), notes.entries().size());

  // The lock.
  credentials.clear();
  notes.clear();
  databases.clear();
  servers.clear();
  tokens.clear();
  dropSecureStoreCache();

  std::puts("locked");
  std::fflush(stdout);
  std::getchar(); // the test reads this process's memory meanwhile
  db.closeDatabase();
  return 0;
}
