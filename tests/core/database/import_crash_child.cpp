// Imports a vault file into a vault folder and exits; the crash test kills it
// somewhere on the way. Arguments: the vault folder, the key store's service
// name, the file, its password. Every difference is decided: conflicts
// overwritten, local-only entries kept, imported-only ones added.
#include "core/database/vault_database.h"
#include "core/platform/default_secure_store.h"
#include "core/database/import_sequence.h"
#include "core/platform/keychain_store.h"
#include "support/import_decisions.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s <vault folder> <service> <file> <password>\n", argv[0]);
    return 2;
  }
  setDefaultSecureStoreBackend(std::make_unique<KeychainSecureStore>(argv[2]));
  VaultDatabase &db = VaultDatabase::instance();
  db.setDirectory(QString::fromLocal8Bit(argv[1]));
  QFile in(QString::fromLocal8Bit(argv[3]));
  if (!in.open(QIODevice::ReadOnly))
    return 3;
  const QByteArray bytes = in.readAll();
  auto opened = db.transfer().importDatabaseFromBytes(
      std::string_view(bytes.constData(), size_t(bytes.size())), argv[4]);
  if (!opened)
    return 4;
  try {
    ImportMergeSequence sequence(db, std::move(*opened));
    const ImportDecisions decisions = keepAndAddAll(sequence.result());
    std::puts("committing");
    std::fflush(stdout);
    sequence.commit(decisions);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "import failed: %s\n", e.what());
    return 5;
  }
  db.closeDatabase();
  return 0;
}
