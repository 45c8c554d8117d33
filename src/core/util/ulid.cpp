#include "core/util/ulid.h"

#include "core/crypto/crypto.h"

#include <chrono>

namespace {
constexpr char kCrockford[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
}

std::string ulidFrom(uint64_t millis, const unsigned char random[10]) {
  // 128 bits = 2 leading zero bits + 26 * 5 bits
  unsigned char b[16];
  for (int i = 0; i < 6; ++i)
    b[i] = static_cast<unsigned char>(millis >> (8 * (5 - i)));
  for (int i = 0; i < 10; ++i)
    b[6 + i] = random[i];
  std::string out(26, '0');
  // Walk the 130-bit string (two zero bits in front) five bits at a time.
  for (int c = 0; c < 26; ++c) {
    int v = 0;
    for (int k = 0; k < 5; ++k) {
      int bit = c * 5 + k - 2; // bit index into b, MSB first
      int value = bit < 0 ? 0 : (b[bit / 8] >> (7 - bit % 8)) & 1;
      v = (v << 1) | value;
    }
    out[c] = kCrockford[v];
  }
  return out;
}

std::string newUlid() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  auto millis = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
  auto random = crypto::randomBytes(10);
  return ulidFrom(millis, random.data());
}
