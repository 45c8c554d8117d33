#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace json_reader {

// What a byte is inside a JSON string: 0 plain ASCII; 1 a quote, a
// backslash or a control character (escaped when written, an end of a run
// when read); 2 part of a multi-byte UTF-8 sequence.
inline constexpr std::array<unsigned char, 256> kTextClasses = [] {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 0x20; ++c)
    t[c] = 1;
  t['"'] = 1;
  t['\\'] = 1;
  for (int c = 0x80; c < 0x100; ++c)
    t[c] = 2;
  return t;
}();

// Reads JSON text into the value nlohmann's own parser makes of it (strict
// grammar, UTF-8 checked, a leading byte-order mark skipped, a repeated key
// keeping its first place and its last value, integers as signed or unsigned
// where they fit, anything after a NUL byte that follows the value ignored), several times faster on
// megabytes of long strings. Nothing when the text is not JSON, or nests lists and maps deeper than
// `maxDepth`.
std::optional<nlohmann::ordered_json> parse(std::string_view text, int maxDepth);

// Overwrites every text in the tree (see crypto::wipe) before it is freed:
// a vault file's tree holds decrypted texts. Keys are column names and stay.
void wipeTexts(nlohmann::ordered_json &value);

} // namespace json_reader
