#pragma once

#include "database/entry_model.h"
#include "utils/crypto.h"

#include <QString>
#include <optional>
#include <string>
#include <string_view>

// A vault file that has been verified and decrypted: its inner object, and
// the salt and derived key it opened under (which become the vault's own
// only when an import commits).
struct OpenedVaultFile {
  ColumnMap content;
  std::string salt;
  crypto::Bytes key;

  OpenedVaultFile() = default;
  OpenedVaultFile(ColumnMap content, std::string salt, crypto::Bytes key)
      : content(std::move(content)), salt(std::move(salt)), key(std::move(key)) {}
  // The content's texts are decrypted ones, and the key opens the file:
  // both are wiped when it goes, and the memory of the import it served is
  // handed back.
  ~OpenedVaultFile();
  OpenedVaultFile(OpenedVaultFile &&) noexcept = default;
  OpenedVaultFile &operator=(OpenedVaultFile &&other) noexcept {
    if (this != &other) {
      wipe();
      content = std::move(other.content);
      salt = std::move(other.salt);
      key = std::move(other.key);
    }
    return *this;
  }
  OpenedVaultFile(const OpenedVaultFile &) = default;
  OpenedVaultFile &operator=(const OpenedVaultFile &other) {
    if (this != &other)
      *this = OpenedVaultFile(other);
    return *this;
  }

private:
  void wipe();
};

// The vault file's two JSON layers, without the database or the key store.
namespace vault_file {

// The seven lists of the inner object, in the file's order.
inline constexpr const char *kInnerLists[] = {"credentials", "databases", "notes",      "tokens",
                                              "servers",     "tags",      "entity_tags"};

// Larger inputs are refused before any parsing.
inline constexpr size_t kMaxFileBytes = size_t{512} << 20;
// The deepest nesting of arrays and objects the format has (the inner
// object, its lists, their rows); anything deeper is refused unparsed.
inline constexpr int kMaxNesting = 4;

// Whether `text` nests arrays and objects no deeper than `limit`, found by
// one pass that skips over strings; no parsing, no recursion.
bool nestingWithin(std::string_view text, int limit);

// Writes `bytes` to `path` beside the target and renames it over it, mode
// 0600. Every write error counts, also one that shows only when the data
// reaches the disk: on any failure the former file stays whole. True when
// the new file is in place.
bool writeWhole(const QString &path, std::string_view bytes);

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
// four members is missing or not a text, or when they are too large or nest
// too deeply. Never throws.
std::optional<Envelope> parseEnvelope(std::string_view bytes);

// Appends `text` as a JSON string exactly as dump() writes it: only quotes,
// backslashes and control characters escaped; malformed UTF-8 replaced.
void appendJsonString(std::string &out, std::string_view text);

// Appends the entry's column map, exactly as dump(entry.toMap()) would, but
// without building the map: the export writes thousands of them.
template <class R> void appendEntry(std::string &out, const R &entry) {
  out += '{';
  bool first = true;
  for (const auto &f : EntryTraits<R>::fields()) {
    if (!first)
      out += ',';
    first = false;
    appendJsonString(out, f.column);
    out += ':';
    std::visit(
        [&](auto member) {
          using T = std::remove_cvref_t<decltype(entry.*member)>;
          const auto &v = entry.*member;
          if constexpr (std::is_same_v<T, bool>)
            out += v ? '1' : '0';
          else if constexpr (std::is_same_v<T, std::string>)
            appendJsonString(out, v);
          else if constexpr (std::is_same_v<T, std::optional<std::string>>)
            v ? appendJsonString(out, *v) : void(out += "null");
          else
            out += v ? std::to_string(*v) : "null";
        },
        f.member);
  }
  out += '}';
}

// Appends a tag or link row exactly as dump(row) would.
void appendRow(std::string &out, const ColumnMap &row);

// The file's bytes: the outer object around a sealed inner text.
std::string outerText(const std::string &salt, const ColumnMap &sealed);
// The file's bytes for an inner text under a derived key and its salt.
std::string build(std::string_view innerText, const std::string &salt, const crypto::Bytes &key);

// The inner object; nothing when the envelope is not authentic under the key,
// does not decrypt, or hides no JSON object. Never throws.
std::optional<ColumnMap> open(const Envelope &envelope, const crypto::Bytes &key);

// The file's bytes opened with a password: nothing when they are no vault
// file, or not authentic under the key of this password and the file's
// salt. Never throws; stores nothing.
std::optional<OpenedVaultFile> openWithPassword(std::string_view bytes, const std::string &password);

} // namespace vault_file
