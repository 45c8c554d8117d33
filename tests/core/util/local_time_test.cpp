/*
 * Checks that localDateKey and localDateTime read a time with a zone suffix (Z, z, ±hh, ±hhmm,
 * ±hh:mm) as the same moment on the local clock, and read a time without one as it is written.
 * Every case runs under a LocalZone fixed at UTC+2. Each zoned string must give exactly the key
 * and QDateTime of its local twin. Malformed dates, times, fractions and offsets must give no key
 * and an invalid QDateTime.
 */
#include "core/util/local_time.h"
#include "support/local_zone.h"

#include <gtest/gtest.h>

namespace {

std::optional<int64_t> key(const char *text) {
  return localDateKey(text);
}

} // namespace

TEST(LocalTime, DatesWithAZoneAreReadOnTheLocalClock) {
  const LocalZone zone; // UTC+2, no summer time
  // The offset is asserted first, since every expected local time below assumes 7200 seconds east
  // of UTC.
  ASSERT_EQ(QDateTime(QDate(2024, 3, 1), QTime(10, 0)).offsetFromUtc(), 7200);
  struct Case {
    const char *zoned;
    const char *local;
  };
  // Worked example: 03:30 at -05:30 is 09:00 UTC, which is 11:00 at UTC+2, and the fraction .5 is
  // 500 ms.
  const Case cases[] = {
      {"2024-03-01T08:00:00Z", "2024-03-01T10:00:00"},
      {"2024-03-01T08:00:00z", "2024-03-01T10:00:00"},
      {"2024-03-01T10:00:00+02:00", "2024-03-01T10:00:00"},
      {"2024-03-01T10:00:00.000+02:00", "2024-03-01T10:00:00.000"},
      {"2024-03-01T08:00:00.123456Z", "2024-03-01T10:00:00.123456"},
      {"2024-03-01T03:30:00.5-0530", "2024-03-01T11:00:00.500"},
      {"2024-03-01T09:00:00+01", "2024-03-01T10:00:00"},
      {"2024-03-01T08:00Z", "2024-03-01T10:00"},
      // Across midnight, the month and the year.
      {"2024-03-01T23:30:00-01:00", "2024-03-02T02:30:00"},
      {"2024-02-29T23:00:00Z", "2024-03-01T01:00:00"},
      {"2023-12-31T22:30:00Z", "2024-01-01T00:30:00"},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(key(c.zoned)) << c.zoned;
    EXPECT_EQ(*key(c.zoned), *key(c.local)) << c.zoned;
    EXPECT_EQ(localDateTime(c.zoned), localDateTime(c.local)) << c.zoned;
  }
  // Zoned and local times sort together by the instant they name.
  EXPECT_LT(*key("2024-03-01T09:30:00Z"), *key("2024-03-01T12:00:00"));
  // 09:30Z is 11:30 on this clock, so it sorts after 10:30+02:00, which is 10:30 here.
  EXPECT_GT(*key("2024-03-01T09:30:00Z"), *key("2024-03-01T10:30:00+02:00"));
  EXPECT_EQ(localDateTime("2024-03-01T08:00:00.250Z"), QDateTime(QDate(2024, 3, 1), QTime(10, 0, 0, 250)));
}

TEST(LocalTime, StoredTimesReadAsTheyAre) {
  const LocalZone zone;
  // Keys tell microseconds apart, and a bare date sorts before the first millisecond of its day.
  EXPECT_LT(*key("2024-03-01T10:15:30.123456"), *key("2024-03-01T10:15:30.123457"));
  EXPECT_LT(*key("2024-03-01"), *key("2024-03-01T00:00:00.001"));
  EXPECT_EQ(*key("2024-03-01T10:15"), *key("2024-03-01T10:15:00.000"));
  EXPECT_EQ(*key("2024-03-01 10:15"), *key("2024-03-01T10:15"));
  EXPECT_LT(*key("2023-12-31T23:59:59.999"), *key("2024-01-01"));
  // localDateTime keeps only milliseconds: .123456 becomes 123 ms.
  EXPECT_EQ(localDateTime("2024-03-05T14:07:09.123456"), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 123)));
  // Each string breaks one rule: a month or day out of range, an hour of 25, an empty or non-digit
  // fraction, a zone on a bare date, a space before Z, text after the zone, a one-digit offset
  // hour or minute, or an offset hour or minute out of range.
  for (const char *bad :
       {"", "---", "2024-13-01", "2024-02-30T10:00", "2024-03-01T25:00", "yesterday", "2024-03-01T10:15:30.",
        "2024-03-01Z", "2024-03-01T10:15:30 Z", "2024-03-01T10:15:30Zx", "2024-03-01T10:15:30+2",
        "2024-03-01T10:15:30+25:00", "2024-03-01T10:15:30+02:60", "2024-03-01T10:15:30+02:0",
        "2024-03-01T10:15:30.12a"}) {
    EXPECT_FALSE(key(bad)) << bad;
    EXPECT_FALSE(localDateTime(bad).isValid()) << bad;
  }
}
