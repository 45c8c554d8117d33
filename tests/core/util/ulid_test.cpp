/*
 * Tests that ulidFrom writes a 48-bit millisecond time and 10 random bytes as 26 base-32
 * characters, time first, and that newUlid stamps the current time and gives distinct ids.
 */
#include "core/util/ulid.h"

#include <chrono>
#include <gtest/gtest.h>
#include <set>

namespace {
// Reads the first 10 characters back as the time, taking 5 bits from each through the alphabet
// that skips I, L, O and U.
uint64_t decodeTime(const std::string &ulid) {
  const std::string alphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
  uint64_t t = 0;
  for (int i = 0; i < 10; ++i)
    t = t * 32 + alphabet.find(ulid[i]);
  return t;
}
} // namespace

TEST(Ulid, CanonicalTextWithTheClockInFrontAndRandomBehind) {
  const unsigned char ones[10] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // 10 characters hold 50 bits, so the 48-bit maximum leaves only 3 bits for the first character,
  // which reads 7.
  EXPECT_EQ(ulidFrom(0xFFFFFFFFFFFFull, ones), "7ZZZZZZZZZZZZZZZZZZZZZZZZZ");
  const unsigned char zeros[10] = {};
  EXPECT_EQ(ulidFrom(1469918176385ull, zeros), "01ARYZ6S410000000000000000");

  const auto now = [] {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count());
  };
  const uint64_t before = now();
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string u = newUlid();
    ASSERT_EQ(u.size(), 26u);
    ASSERT_EQ(u.find_first_not_of("0123456789ABCDEFGHJKMNPQRSTVWXYZ"), std::string::npos) << u;
    ASSERT_GE(decodeTime(u), before);
    // Each id's time lies between the clock before the loop and the clock read just after the id
    // was made.
    ASSERT_LE(decodeTime(u), now());
    seen.insert(u);
  }
  EXPECT_EQ(seen.size(), 1000u);
}
