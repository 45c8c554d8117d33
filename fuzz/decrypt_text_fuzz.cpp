// The field cipher's decryption of a stored column value.
#include "core/crypto/encryption_helper.h"
#include "fuzz_seeds.h"

#include <cstdint>
#include <string>
#include <vector>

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
                     helper.encryptText(std::string(40, 'x')),
                     helper.encryptText("uno") + "|" + helper.encryptText(std::string(2000, 'y')) +
                         "||short|" + helper.encryptText("tres"),
                     // A counter block of 18 bytes, last in its row.
                     helper.encryptText("uno") + "|/9DYof3kzph0FkESqNiA9bliFWfly9wOBThCc6+=="});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  EncryptionHelper helper(store());
  const std::string text(reinterpret_cast<const char *>(data), size);
  std::string plain = helper.decryptText(text);
  // What decrypts must come back as well-formed UTF-8.
  if (crypto::sanitizeUtf8(plain) != plain)
    __builtin_trap();

  // The input cut at each '|' into the fields of one row, decrypted together:
  // each must come out as its own decryption gives it.
  std::vector<std::string> texts(1);
  for (char c : text)
    if (c == '|')
      texts.emplace_back();
    else
      texts.back() += c;
  std::vector<std::string> outs(texts.size());
  std::vector<FieldDecryptor::Field> fields;
  for (size_t i = 0; i < texts.size(); ++i)
    fields.push_back({texts[i], &outs[i]});
  FieldDecryptor together(store());
  together.decryptEach(fields);
  FieldDecryptor alone(store());
  for (size_t i = 0; i < texts.size(); ++i) {
    std::string one;
    if (alone.decryptInto(texts[i], one) != fields[i].ok || one != outs[i])
      __builtin_trap();
  }
  return 0;
}
