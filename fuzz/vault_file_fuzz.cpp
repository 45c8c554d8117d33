// The vault file's parser: the outer envelope as read from disk, the
// envelope's decryption once its HMAC checks out, and the inner object with
// the conversion of its entry and tag lists. The JSON reader against
// nlohmann's has a target of its own, on small inputs.
#include "core/crypto/encryption_helper.h"
#include "core/database/vault_file.h"
#include "core/model/entry_kinds.h"
#include "core/model/tag_model.h"
#include "fuzz_seeds.h"

#include <cstdint>

namespace {

const crypto::Bytes &fuzzKey() {
  static const crypto::Bytes key = [] {
    crypto::Bytes k(32);
    for (int i = 0; i < 32; ++i)
      k[i] = static_cast<unsigned char>(7 * i + 1);
    return k;
  }();
  return key;
}
const std::string kSalt = "c2FsdHNhbHRzYWx0c2FsdA==";

std::string hexHmac(const std::string &message) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : crypto::hmacSha256(
           fuzzKey(), reinterpret_cast<const unsigned char *>(message.data()), message.size())) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

template <class R> void convertList(const ColumnMap &inner, const char *name) {
  auto it = inner.find(name);
  if (it == inner.end() || !it->is_array())
    return;
  for (const auto &element : *it) {
    try {
      if (!element.is_object())
        continue;
      const R entry = R::fromMap(element);
      // The export's own writer must give exactly what dump() gives.
      if constexpr (!std::is_same_v<R, Tag>) {
        std::string written;
        vault_file::appendEntry(written, entry);
        if (written != vault_file::dump(entry.toMap()))
          __builtin_trap();
      }
    } catch (const std::exception &) {
      // A malformed entry is an error for the caller, not a crash.
    }
  }
}

void convertInner(const ColumnMap &inner) {
  forEachEntryKind([&]<class R>() { convertList<R>(inner, R::info().fileList); });
  convertList<Tag>(inner, "tags");
  (void)vault_file::dump(inner);
}

std::string sampleInner() {
  Credential c;
  c.id = "01J0000000000000000000000A";
  c.serviceName = "Correo ñandú";
  c.username = "ana";
  c.email = "ana@example.org";
  c.password = "p\"ss\\w0rd";
  c.tags = "work, home";
  c.isFavorite = true;
  Note n;
  n.id = "01J0000000000000000000000B";
  n.title = "Nota";
  n.content = "línea 1\nlínea 2 \xF0\x9F\x94\x91";
  n.createdAt = n.modifiedAt = "2024-05-01T10:00:00.123";
  Token t;
  t.id = "01J0000000000000000000000C";
  t.serviceName = "api";
  t.keyType = "bearer";
  t.tokenValue = "abc";
  t.createdAt = t.modifiedAt = "2024-05-01T10:00:00.000";
  ColumnMap inner = ColumnMap::object();
  forEachEntryKind([&]<class R>() { inner[R::info().fileList] = ColumnMap::array(); });
  inner[Credential::info().fileList].push_back(c.toMap());
  inner[Note::info().fileList].push_back(n.toMap());
  inner[Token::info().fileList].push_back(t.toMap());
  inner["tags"] = ColumnMap::array({ColumnMap{{"id", "01J0000000000000000000000T"}, {"name", "work"}}});
  inner["entity_tags"] = ColumnMap::array({ColumnMap{
      {"entity_id", *c.id}, {"tag_id", "01J0000000000000000000000T"}, {"entity_type", "credential"}}});
  return vault_file::dump(inner);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  const std::string inner = sampleInner();
  const std::string file = vault_file::build(inner, kSalt, fuzzKey());
  // Deep nesting: as a whole file, and as an entry's id inside an authentic one.
  constexpr size_t kDeep = 120'000;
  const std::string deep = std::string(kDeep, '[') + std::string(kDeep, ']');
  const std::string deepId =
      R"({"credentials":[{"id":)" + std::string(kDeep, '[') + std::string(kDeep, ']') + "}]}";
  writeSeedsIfAsked({file, inner, file.substr(0, file.size() / 2), "{}", "[]",
                     R"({"salt":1,"iv":"","ciphertext":"","hmac":""})",
                     vault_file::build("{}", kSalt, fuzzKey()), deep, deepId,
                     vault_file::build(deepId, kSalt, fuzzKey())});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char *>(data), size);

  // As a file from disk: only files made under the key get past the HMAC.
  if (auto envelope = vault_file::parseEnvelope(bytes)) {
    if (auto inner = vault_file::open(*envelope, fuzzKey()))
      convertInner(*inner);
    // The same envelope with an HMAC that checks out, so that decoding and
    // decryption see hostile iv and ciphertext texts.
    envelope->hmac = hexHmac(envelope->iv + envelope->ciphertext);
    if (auto inner = vault_file::open(*envelope, fuzzKey()))
      convertInner(*inner);
  }

  // As the inner text of an authentic file.
  const std::string file = [&] {
    ColumnMap sealed = EncryptionHelper::encryptWithDerivedKey(fuzzKey(), std::string(bytes));
    ColumnMap outer = ColumnMap::object();
    outer["salt"] = kSalt;
    for (auto &[name, value] : sealed.items())
      outer[name] = value;
    return vault_file::dump(outer);
  }();
  if (auto envelope = vault_file::parseEnvelope(file))
    if (auto opened = vault_file::open(*envelope, fuzzKey()))
      convertInner(*opened);
  return 0;
}
