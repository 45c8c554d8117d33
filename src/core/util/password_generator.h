#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>

// Where random bytes come from: fills `count` bytes at `out`. The default is
// the process's cryptographically secure generator; tests hand in their own.
using RandomSource = std::function<void(unsigned char *out, std::size_t count)>;
const RandomSource &secureRandom();

// A whole number drawn uniformly from [0, bound) (bound >= 1): 32-bit draws
// above the largest multiple of `bound` are thrown back, so no value is more
// likely than another.
uint32_t uniformIndex(uint32_t bound, const RandomSource &random = secureRandom());

inline constexpr char kLowerChars[] = "abcdefghijklmnopqrstuvwxyz";
inline constexpr char kUpperChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr char kDigitChars[] = "0123456789";
inline constexpr char kSpecialChars[] = "!@#$%^&*()-_=+[]{}|;:,.<>?";

// A password of exactly `length` characters with at least one lower-case and
// one upper-case letter, and at least one digit / special character when
// asked for (none otherwise). Every draw, the shuffle included, comes from
// `random`. Throws std::invalid_argument when `length` is below the number
// of mandatory characters.
QString generateStrongPassword(bool includeNumbers, bool includeSymbols, int length,
                               const RandomSource &random = secureRandom());
