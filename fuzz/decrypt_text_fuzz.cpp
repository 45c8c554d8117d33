// The field cipher's decryption of a stored column value.
#include "fuzz_seeds.h"
#include "utils/encryption_helper.h"

#include <cstdint>

namespace {

MemorySecureStore &store() {
  static MemorySecureStore s = [] {
    MemorySecureStore m;
    crypto::Bytes key(32);
    for (int i = 0; i < 32; ++i)
      key[i] = static_cast<unsigned char>(255 - 3 * i);
    m.entries[kDerivedKey] = crypto::base64Encode(key);
    return m;
  }();
  return s;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  EncryptionHelper helper(store());
  writeSeedsIfAsked({"", "AAAAAAAAAAAAAAAAAAAAAA==", "2024-05-01T10:00:00.123456", helper.encryptText("a"),
                     helper.encryptText("exactly sixteen!"),
                     helper.encryptText("ñandú \xF0\x9F\x94\x91 clave"),
                     helper.encryptText(std::string(40, 'x'))});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  EncryptionHelper helper(store());
  const std::string text(reinterpret_cast<const char *>(data), size);
  std::string plain = helper.decryptText(text);
  // What decrypts must come back as well-formed UTF-8.
  if (crypto::sanitizeUtf8(plain) != plain)
    __builtin_trap();
  return 0;
}
