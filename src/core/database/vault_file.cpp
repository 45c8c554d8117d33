/*
 * Writes and reads the vault file's two JSON layers. Writing: texts and rows go into a PlainText
 * through appendJsonString and appendRow, then buildFrom writes the outer object of salt, iv,
 * ciphertext and hmac into one buffer, with the sealer appending the ciphertext in place. Reading:
 * parseEnvelope takes the four outer texts, then openWithPassword derives the key and open()
 * verifies, decrypts and parses the inner object under kMaxNesting. Decrypted texts and keys are
 * wiped once they are no longer needed, and writeWhole replaces a file only when every byte has
 * reached it.
 */
#include "core/database/vault_file.h"

#include "core/crypto/encryption_helper.h"
#include "core/platform/heap_pages.h"
#include "core/util/json_reader.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <array>
#include <openssl/crypto.h>

namespace vault_file {

std::string dump(const ColumnMap &value) {
  return value.dump(-1, ' ', false, ColumnMap::error_handler_t::replace);
}

// Only openings are counted against the limit. Example: [{"a":"]"}] reaches depth 2, because the ]
// inside the string is skipped. With limit 1 it fails at the {, and with limit 2 it passes.
bool nestingWithin(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // A backslash skips the next byte, so an escaped quote does not end the string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit)
        return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

bool writeWhole(const QString &path, std::string_view bytes) {
  // QSaveFile writes to a temporary file beside the target and renames it over the target only in
  // commit(). cancelWriting() drops the temporary file, so the old file stays whole on every
  // failure path.
  QSaveFile file(path);
  // Unbuffered: a full disk shows at the write itself, not in a flush
  // inside commit() that goes unreported.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    return false;
  // The mode is set before any data is written, so the plain bytes never sit in a file with wider
  // rights.
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  const char *data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    // Writes are capped at 1 MiB each, so 2.5 MiB goes in three writes. A write of zero or fewer
    // bytes counts as a failure, which keeps the loop from spinning.
    const qint64 n = file.write(data, static_cast<qint64>(std::min<size_t>(left, size_t{1} << 20)));
    if (n <= 0) {
      file.cancelWriting();
      return false;
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  // error() also catches a failure from an earlier write that still returned a count.
  if (!file.flush() || file.error() != QFileDevice::NoError) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

std::optional<Envelope> parseEnvelope(std::string_view bytes) {
  // The outer object holds four texts only.
  if (bytes.size() > kMaxFileBytes)
    return std::nullopt;
  // The nesting limit of 1 admits only a flat outer object; a nested value is refused by the
  // parser.
  std::optional<ColumnMap> outer = json_reader::parse(bytes, 1);
  if (!outer || !outer->is_object())
    return std::nullopt;
  Envelope env;
  // Each member is moved out of the parsed tree, so a large ciphertext is not copied.
  for (auto [key, target] : {std::pair{"salt", &env.salt}, std::pair{"iv", &env.iv},
                             std::pair{"ciphertext", &env.ciphertext}, std::pair{"hmac", &env.hmac}}) {
    auto it = outer->find(key);
    if (it == outer->end() || !it->is_string())
      return std::nullopt;
    *target = std::move(it->get_ref<std::string &>());
  }
  return env;
}

std::optional<ColumnMap> readOuter(std::string_view bytes) {
  if (bytes.size() > kMaxFileBytes)
    return std::nullopt;
  return json_reader::parse(bytes, 1);
}

namespace {
constexpr const auto &kClasses = json_reader::kTextClasses;
} // namespace

void appendJsonString(std::string &out, std::string_view text) {
  const size_t mark = out.size();
  bool checked = false; // non-ASCII met and found well-formed
  out += '"';
  size_t start = 0; // plain runs are copied whole
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const unsigned char cls = kClasses[c];
    // Class 0 bytes join the current plain run. Class 2 bytes are non-ASCII, and every other class
    // needs an escape.
    if (cls == 0)
      continue;
    if (cls == 2) {
      // On the first non-ASCII byte the whole text is checked once. If sanitising changes it, the
      // output is cut back to the mark and the clean text is written instead. That text sanitises
      // to itself, so the recursion stops after one level.
      if (!checked) {
        const std::string clean = crypto::sanitizeUtf8(text);
        if (clean != text) {
          out.resize(mark);
          appendJsonString(out, clean); // well-formed now: no second round
          return;
        }
        checked = true;
      }
      continue;
    }
    out.append(text.substr(start, i - start));
    switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\b':
      out += "\\b";
      break;
    case '\f':
      out += "\\f";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    default: {
      static const char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
    }
    start = i + 1;
  }
  out.append(text.substr(start));
  out += '"';
}

void appendRow(std::string &out, const ColumnMap &row) {
  if (!row.is_object()) {
    out += dump(row);
    return;
  }
  out += '{';
  bool first = true;
  for (const auto &[name, value] : row.items()) {
    if (!first)
      out += ',';
    first = false;
    appendJsonString(out, name);
    out += ':';
    if (value.is_string())
      appendJsonString(out, value.get_ref<const std::string &>());
    else
      out += dump(value);
  }
  out += '}';
}

std::string outerText(const std::string &salt, const ColumnMap &sealed) {
  const auto &ciphertext = sealed["ciphertext"].get_ref<const std::string &>();
  // iv, ciphertext and hmac are base64 and hex: nothing in them needs escaping.
  std::string out;
  out.reserve(ciphertext.size() + salt.size() + 128);
  out += "{\"salt\":";
  appendJsonString(out, salt);
  out += ",\"iv\":\"" + sealed["iv"].get<std::string>() + "\",\"ciphertext\":\"";
  out += ciphertext;
  out += "\",\"hmac\":\"" + sealed["hmac"].get<std::string>() + "\"}";
  return out;
}

std::string build(std::string_view innerText, const std::string &salt, const crypto::Bytes &key) {
  return buildFrom(salt, key, innerText.size(), [&](EnvelopeSealer &sealer) { sealer.feed(innerText); });
}

std::string buildFrom(const std::string &salt, const crypto::Bytes &key, size_t innerBound,
                      const std::function<void(EnvelopeSealer &)> &feed) {
  std::string saltText;
  appendJsonString(saltText, salt);
  // iv, ciphertext and hmac are base64 and hex: nothing in them needs escaping.
  static constexpr std::string_view kIv = ",\"iv\":\"", kCiphertext = "\",\"ciphertext\":\"",
                                    kHmac = "\",\"hmac\":\"", kEnd = "\"}";
  std::string out;
  // Sizing from innerBound lets the sealer append the ciphertext to out without reallocating. The
  // salt and iv must be in out before feed runs, and the hmac can only follow finishHmac.
  out.reserve(9 + saltText.size() + kIv.size() + 24 + kCiphertext.size() +
              EnvelopeSealer::ciphertextSize(innerBound) + kHmac.size() + 64 + kEnd.size());
  EnvelopeSealer sealer(key, out, innerBound >= (size_t{1} << 20));
  out += "{\"salt\":";
  out += saltText;
  out += kIv;
  out += sealer.ivText();
  out += kCiphertext;
  feed(sealer);
  const std::string hmac = sealer.finishHmac();
  out += kHmac;
  out += hmac;
  out += kEnd;
  return out;
}

void PlainText::ensure(size_t more) {
  crypto::makeRoomWiped(text_, more);
}

void PlainText::wipe() {
  // Everything ever written lies below the size: the text only grows.
  OPENSSL_cleanse(text_.data(), text_.size());
  text_.clear();
}

std::optional<ColumnMap> open(const Envelope &envelope, const crypto::Bytes &key, bool *damaged) {
  // Cleared first so that every failure except an inner text that does not parse leaves it false.
  // An inaccurate key or a forged file both end with it false.
  if (damaged)
    *damaged = false;
  try {
    auto text = EncryptionHelper::decryptWithDerivedKey(envelope.ciphertext, envelope.hmac, envelope.iv, key);
    if (!text)
      return std::nullopt;
    // The decrypted text is wiped once its tree is made, however that ends.
    struct Wipe {
      std::string &text;
      ~Wipe() { crypto::wipe(text); }
    } wipe{*text};
    std::optional<ColumnMap> inner = json_reader::parse(*text, kMaxNesting);
    if (!inner || !inner->is_object()) {
      // A value that parsed but is no object still holds decrypted texts, and those are wiped
      // before it goes.
      if (inner)
        json_reader::wipeTexts(*inner);
      if (damaged)
        *damaged = true;
      return std::nullopt;
    }
    return inner;
  } catch (const std::exception &) {
    return std::nullopt;
  }
}

std::optional<OpenedVaultFile> openWithPassword(const Envelope &envelope, const std::string &password,
                                                bool *damaged) {
  // On failure the key is wiped here. On success it moves into the result, which wipes it when
  // destroyed.
  crypto::Bytes key = EncryptionHelper::deriveKey(password, envelope.salt);
  auto inner = open(envelope, key, damaged);
  if (!inner) {
    crypto::wipe(key);
    return std::nullopt;
  }
  return OpenedVaultFile{std::move(*inner), envelope.salt, std::move(key)};
}

std::optional<OpenedVaultFile> openWithPassword(std::string_view bytes, const std::string &password) {
  // The decoded text and the tree made of it come to a few times the file.
  preferHugePagesForNextAllocations(3 * bytes.size());
  try {
    auto envelope = parseEnvelope(bytes);
    if (!envelope)
      return std::nullopt;
    return openWithPassword(*envelope, password);
  } catch (...) {
    return std::nullopt;
  }
}

} // namespace vault_file

void OpenedVaultFile::wipe() {
  json_reader::wipeTexts(content);
  crypto::wipe(key);
}

OpenedVaultFile::~OpenedVaultFile() {
  // Read before wipe(), which may change the content. Only a tree that held an object or list is
  // dropped and its memory handed back.
  const bool held = content.is_structured();
  wipe();
  if (held) {
    // The import it served is over: its tree, records and buffers are freed.
    content = nullptr;
    releaseFreedMemoryLater();
  }
}
