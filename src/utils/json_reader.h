#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace json_reader {

// Reads JSON text into the value nlohmann's own parser makes of it (strict
// grammar, UTF-8 checked, a leading byte-order mark skipped, a repeated key
// keeping its first place and its last value, integers as signed or unsigned
// where they fit, anything after a NUL byte that follows the value ignored), several times faster on
// megabytes of long strings. Nothing when the text is not JSON, or nests lists and maps deeper than
// `maxDepth`.
std::optional<nlohmann::ordered_json> parse(std::string_view text, int maxDepth);

} // namespace json_reader
