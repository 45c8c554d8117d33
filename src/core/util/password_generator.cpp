/*
 * Supplies random bytes from crypto::randomBytes and builds passwords from them: uniformIndex
 * turns 4-byte draws into unbiased indices, and generateStrongPassword uses it both to pick
 * characters and to shuffle them.
 */
#include "core/util/password_generator.h"

#include "core/crypto/crypto.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

const RandomSource &secureRandom() {
  static const RandomSource source = [](unsigned char *out, std::size_t count) {
    const crypto::Bytes bytes = crypto::randomBytes(count);
    std::copy(bytes.begin(), bytes.end(), out);
  };
  return source;
}

uint32_t uniformIndex(uint32_t bound, const RandomSource &random) {
  if (bound == 0)
    throw std::invalid_argument("uniformIndex: empty range");
  // The largest multiple of `bound` that fits in 2^32; draws at or above it
  // would favour the low values.
  const uint64_t limit = (uint64_t(1) << 32) - ((uint64_t(1) << 32) % bound);
  for (;;) {
    unsigned char b[4];
    random(b, sizeof b);
    // The four bytes are read big-endian into one 32-bit value.
    const uint64_t v = uint64_t(b[0]) << 24 | uint64_t(b[1]) << 16 | uint64_t(b[2]) << 8 | uint64_t(b[3]);
    if (v < limit)
      return static_cast<uint32_t>(v % bound);
  }
}

QString generateStrongPassword(bool includeNumbers, bool includeSymbols, int length,
                               const RandomSource &random) {
  // With both options the minimum is 4.
  const int mandatory = 2 + (includeNumbers ? 1 : 0) + (includeSymbols ? 1 : 0);
  if (length < mandatory)
    throw std::invalid_argument("length must be at least " + std::to_string(mandatory));

  std::string pool = std::string(kLowerChars) + kUpperChars;
  if (includeNumbers)
    pool += kDigitChars;
  if (includeSymbols)
    pool += kSpecialChars;
  auto pick = [&](std::string_view set) {
    return set[uniformIndex(static_cast<uint32_t>(set.size()), random)];
  };

  std::string chars;
  chars.reserve(static_cast<size_t>(length));
  // One character from each required set is placed first and the rest come from the combined pool;
  // the shuffle below then moves them off these fixed front positions.
  chars += pick(kLowerChars);
  chars += pick(kUpperChars);
  if (includeNumbers)
    chars += pick(kDigitChars);
  if (includeSymbols)
    chars += pick(kSpecialChars);
  while (static_cast<int>(chars.size()) < length)
    chars += pick(pool);
  // Fisher-Yates from the last position down to the second.
  for (size_t i = chars.size() - 1; i > 0; --i)
    std::swap(chars[i], chars[uniformIndex(static_cast<uint32_t>(i + 1), random)]);
  return QString::fromLatin1(chars.data(), static_cast<qsizetype>(chars.size()));
}
