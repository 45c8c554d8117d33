/*
 * Implements the vault file's JSON layers: compact dumping, parsing and assembling the outer
 * envelope, and opening the sealed inner object under a derived key. appendJsonString does its own
 * string escaping, so rows and entries can be appended straight into one output text that matches
 * what dump() would write. build seals the inner text with EncryptionHelper and writes the four
 * envelope members in a fixed order. parseEnvelope and open return nullopt for malformed or
 * inauthentic input instead of throwing.
 */
#include "database/vault_file.h"

#include "utils/encryption_helper.h"

namespace vault_file {

std::string dump(const ColumnMap &value) {
  // Indent -1 writes no white space at all, ensure_ascii false keeps UTF-8 bytes as they are, and
  // the replace handler writes U+FFFD for malformed UTF-8 instead of throwing.
  return value.dump(-1, ' ', false, ColumnMap::error_handler_t::replace);
}

std::optional<Envelope> parseEnvelope(std::string_view bytes) {
  // Parsed with exceptions off: malformed bytes give a value that is no object, which the check
  // below refuses.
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

void appendJsonString(std::string &out, std::string_view text) {
  std::string clean;
  for (unsigned char c : text)
    if (c >= 0x80) {
      clean = crypto::sanitizeUtf8(text);
      text = clean;
      break;
    }
  out += '"';
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Plain bytes, including every byte of 0x80 and up, are not copied one by one: each run up to
    // the next byte to escape is appended whole.
    if (c >= 0x20 && c != '"' && c != '\\')
      continue;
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

std::string build(const std::string &innerText, const std::string &salt, const crypto::Bytes &key) {
  // The sealed map supplies iv, ciphertext and hmac; only the salt goes through escaping.
  const ColumnMap sealed = EncryptionHelper::encryptWithDerivedKey(key, innerText);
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

std::optional<ColumnMap> open(const Envelope &envelope, const crypto::Bytes &key) {
  try {
    auto text = EncryptionHelper::decryptWithDerivedKey(envelope.ciphertext, envelope.hmac, envelope.iv, key);
    if (!text)
      return std::nullopt;
    // Parsed with exceptions off, so decrypted text that is no JSON object gives nullopt, not a
    // throw.
    ColumnMap inner = ColumnMap::parse(*text, nullptr, false);
    if (!inner.is_object())
      return std::nullopt;
    return inner;
  } catch (const std::exception &) {
    return std::nullopt;
  }
}

} // namespace vault_file
