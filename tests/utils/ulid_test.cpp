/*
 * Checks ULID text, the 26-character encoding of a 48-bit millisecond time plus 80 random bits,
 * and checks that fresh ids are unique, use only the expected alphabet and are ordered by time.
 */
#include "utils/ulid.h"

#include <gtest/gtest.h>
#include <set>

TEST(Ulid, CanonicalTextOfTimeAndRandomness) {
  unsigned char zeros[10] = {}, ones[10];
  std::fill(std::begin(ones), std::end(ones), 0xFF);
  EXPECT_EQ(ulidFrom(0, zeros), "00000000000000000000000000");
  // 26 characters of 5 bits hold 130 bits, but the id has 48 + 80 = 128, so the first character
  // carries only 3 bits and tops out at '7'.
  EXPECT_EQ(ulidFrom((1ull << 48) - 1, ones), "7ZZZZZZZZZZZZZZZZZZZZZZZZZ");
  // 1469918176385 ms is "01ARYZ6S41" in the time part.
  EXPECT_EQ(ulidFrom(1469918176385ull, zeros).substr(0, 10), "01ARYZ6S41");
}

TEST(Ulid, FreshIdsAreDistinctAndSortByTime) {
  std::set<std::string> seen;
  std::string previous;
  for (int i = 0; i < 200; ++i) {
    std::string id = newUlid();
    ASSERT_EQ(id.size(), 26u);
    EXPECT_EQ(id.find_first_not_of("0123456789ABCDEFGHJKMNPQRSTVWXYZ"), std::string::npos);
    EXPECT_TRUE(seen.insert(id).second);
    // Only the 10-character time part is compared, because ids made in the same millisecond may
    // have random parts in any order.
    EXPECT_GE(id.substr(0, 10), previous.substr(0, 10));
    previous = id;
  }
}
