#pragma once

#include <string_view>

namespace utf8 {

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points above U+10FFFF). The cipher checks its plain texts with the same
// rule, so it lives with the cipher; this is the window's way to it.
bool isValid(std::string_view bytes);

} // namespace utf8
