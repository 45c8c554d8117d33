#include "database/vault_file.h"

#include "utils/encryption_helper.h"

namespace vault_file {

std::string dump(const ColumnMap &value) {
  return value.dump(-1, ' ', false, ColumnMap::error_handler_t::replace);
}

std::optional<Envelope> parseEnvelope(std::string_view bytes) {
  ColumnMap outer = ColumnMap::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (!outer.is_object())
    return std::nullopt;
  Envelope env;
  for (auto [key, target] : {std::pair{"salt", &env.salt}, std::pair{"iv", &env.iv},
                             std::pair{"ciphertext", &env.ciphertext}, std::pair{"hmac", &env.hmac}}) {
    auto it = outer.find(key);
    if (it == outer.end() || !it->is_string())
      return std::nullopt;
    *target = it->get<std::string>();
  }
  return env;
}

std::string build(const ColumnMap &inner, const std::string &salt, const crypto::Bytes &key) {
  ColumnMap sealed = EncryptionHelper::encryptWithDerivedKey(key, dump(inner));
  ColumnMap outer = ColumnMap::object();
  outer["salt"] = salt;
  for (auto &[name, value] : sealed.items())
    outer[name] = value;
  return dump(outer);
}

std::optional<ColumnMap> open(const Envelope &envelope, const crypto::Bytes &key) {
  try {
    auto text = EncryptionHelper::decryptWithDerivedKey(envelope.ciphertext, envelope.hmac, envelope.iv, key);
    if (!text)
      return std::nullopt;
    ColumnMap inner = ColumnMap::parse(*text, nullptr, false);
    if (!inner.is_object())
      return std::nullopt;
    return inner;
  } catch (const std::exception &) {
    return std::nullopt;
  }
}

} // namespace vault_file
