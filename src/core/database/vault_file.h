#pragma once

#include "core/crypto/crypto.h"
#include "core/crypto/encryption_helper.h"
#include "core/model/entry_model.h"

#include <QString>
#include <functional>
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
  OpenedVaultFile(ColumnMap contentIn, std::string saltIn, crypto::Bytes keyIn)
      : content(std::move(contentIn)), salt(std::move(saltIn)), key(std::move(keyIn)) {}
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

// The outer object's JSON value under parseEnvelope's bounds, for a caller
// that tells its failures apart: nothing when the bytes are too large, nest
// deeper than the outer object does, or are no JSON; otherwise the value,
// whatever it is (null, a list, an object of any members).
std::optional<ColumnMap> readOuter(std::string_view bytes);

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

// Plain text on its way into a vault file: every buffer it has held is
// wiped before it goes back to the heap, also when it grows.
class PlainText {
public:
  explicit PlainText(size_t capacity = 0) { text_.reserve(capacity); }
  ~PlainText() { wipe(); }
  PlainText(const PlainText &) = delete;
  PlainText &operator=(const PlainText &) = delete;
  // Room for `more` bytes beyond the text without reallocating it.
  void ensure(size_t more);
  // Append only after ensure() has made room for what is appended.
  std::string &text() { return text_; }
  std::string_view view() const { return text_; }
  void wipe();

private:
  std::string text_;
};

// At most what appendJsonString writes for `size` bytes: a byte becomes at
// most a six-character escape.
inline size_t jsonStringBound(size_t size) {
  return 6 * size + 2;
}

// At most what appendEntry writes for the entry: sized from the lengths
// alone, without reading the texts.
template <class R> size_t entryBound(const R &entry) {
  size_t n = 2;
  for (const auto &f : EntryTraits<R>::fields()) {
    n += jsonStringBound(std::char_traits<char>::length(f.column)) + 2;
    std::visit(
        [&](auto member) {
          using T = std::remove_cvref_t<decltype(entry.*member)>;
          const auto &v = entry.*member;
          if constexpr (std::is_same_v<T, std::string>)
            n += jsonStringBound(v.size());
          else if constexpr (std::is_same_v<T, std::optional<std::string>>)
            n += v ? jsonStringBound(v->size()) : 4;
          else
            n += 20; // a number, null or a flag
        },
        f.member);
  }
  return n;
}

// What appendEntry writes for the entry when none of its texts needs an
// escape: the size a list of them is reserved at.
template <class R> size_t entryPlainSize(const R &entry) {
  size_t n = 2;
  for (const auto &f : EntryTraits<R>::fields()) {
    n += std::char_traits<char>::length(f.column) + 4;
    std::visit(
        [&](auto member) {
          using T = std::remove_cvref_t<decltype(entry.*member)>;
          const auto &v = entry.*member;
          if constexpr (std::is_same_v<T, std::string>)
            n += v.size() + 2;
          else if constexpr (std::is_same_v<T, std::optional<std::string>>)
            n += v ? v->size() + 2 : 4;
          else
            n += 4;
        },
        f.member);
  }
  return n;
}

// Appends the entries as the elements of a JSON list (without brackets).
template <class R> void appendEntries(PlainText &out, const std::vector<R> &entries) {
  for (size_t i = 0; i < entries.size(); ++i) {
    out.ensure(entryBound(entries[i]) + 1);
    if (i)
      out.text() += ',';
    appendEntry(out.text(), entries[i]);
  }
}

// The file's bytes: the outer object around a sealed inner text.
std::string outerText(const std::string &salt, const ColumnMap &sealed);
// The file's bytes for an inner text under a derived key and its salt, in
// one buffer sized exactly beforehand.
std::string build(std::string_view innerText, const std::string &salt, const crypto::Bytes &key);
// The file's bytes for an inner text that `feed` hands to the sealer, in as
// many pieces as it likes, of `innerBound` bytes or fewer in all: the file is
// written in place in one buffer reserved for that many (it grows past it
// only when the bound was wrong).
std::string buildFrom(const std::string &salt, const crypto::Bytes &key, size_t innerBound,
                      const std::function<void(EnvelopeSealer &)> &feed);

// The inner object; nothing when the envelope is not authentic under the key,
// does not decrypt, or hides no JSON object. `damaged`, when given, tells the
// last apart: the key is the file's, so no other password would open it.
// Never throws.
std::optional<ColumnMap> open(const Envelope &envelope, const crypto::Bytes &key, bool *damaged = nullptr);

// The file's bytes opened with a password: nothing when they are no vault
// file, or not authentic under the key of this password and the file's
// salt. Never throws; stores nothing.
std::optional<OpenedVaultFile> openWithPassword(std::string_view bytes, const std::string &password);
// The same for an envelope already parsed, `damaged` as open() gives it;
// throws only when the key cannot be derived.
std::optional<OpenedVaultFile> openWithPassword(const Envelope &envelope, const std::string &password,
                                                bool *damaged = nullptr);

} // namespace vault_file
