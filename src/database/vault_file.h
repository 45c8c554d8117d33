#pragma once

#include "database/entry_model.h"
#include "utils/crypto.h"

#include <optional>
#include <string>
#include <string_view>

// The vault file's two JSON layers, without the database or the key store.
namespace vault_file {

// The seven lists of the inner object, in the file's order.
inline constexpr const char *kInnerLists[] = {"credentials", "databases", "notes",      "tokens",
                                              "servers",     "tags",      "entity_tags"};

struct Envelope {
  std::string salt;
  std::string iv;
  std::string ciphertext;
  std::string hmac;
};

// JSON without insignificant white space, non-ASCII written as its UTF-8
// bytes; a text holding malformed UTF-8 gets U+FFFD instead of failing.
std::string dump(const ColumnMap &value);

// The outer object; nothing when the bytes are no JSON object or one of the
// four members is missing or not a text. Never throws.
std::optional<Envelope> parseEnvelope(std::string_view bytes);

// The file's bytes for an inner object under a derived key and its salt.
std::string build(const ColumnMap &inner, const std::string &salt, const crypto::Bytes &key);

// The inner object; nothing when the envelope is not authentic under the key,
// does not decrypt, or hides no JSON object. Never throws.
std::optional<ColumnMap> open(const Envelope &envelope, const crypto::Bytes &key);

} // namespace vault_file
