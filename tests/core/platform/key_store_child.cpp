// Reads one entry from the key store of whatever session bus it is given and
// prints what came back: "value", "none", "missing" (no key store answers) or
// "failed: <why>".
#include "core/platform/key_store_missing_error.h"
#include "core/platform/keychain_store.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  try {
    const std::optional<std::string> value = KeychainSecureStore("quorv-test").read("probe");
    std::puts(value ? "value" : "none");
  } catch (const KeyStoreMissingError &) {
    std::puts("missing");
  } catch (const std::exception &e) {
    std::printf("failed: %s\n", e.what());
  }
  return 0;
}
