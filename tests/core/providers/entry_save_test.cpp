/*
 * Checks EntrySave::prepareForSave on a record shaped like the form's output. A new entry gets a
 * fresh 26-character id, with creation and modification time set to the given now and a count of
 * 0. An edit keeps its id and its created_at unless that is null, sets modified_at to now, and
 * raises a whole-number count by one. A null, fractional or text count becomes 1. Every case also
 * checks that the column names are unchanged.
 */
#include "core/providers/entry_save.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A fixed "now" lets the times be compared exactly.
const std::string kNow = "2024-03-01T10:15:30.123456";

// The record as the form hands it over: the fields, then the bookkeeping
// columns as stored (null for what is not).
ColumnMap formRecord(ColumnMap id, ColumnMap created, ColumnMap count) {
  ColumnMap r = ColumnMap::object();
  r["id"] = std::move(id);
  r["service_name"] = "GitHub";
  r["is_favorite"] = 1;
  r["created_at"] = std::move(created);
  r["modified_at"] = "2020-01-01T00:00:00.000";
  r["modification_count"] = std::move(count);
  return r;
}

std::vector<std::string> columns(const ColumnMap &r) {
  std::vector<std::string> out;
  for (const auto &[key, value] : r.items())
    out.push_back(key);
  return out;
}

TEST(EntrySaveTest, ANewEntryGetsAFreshIdCreationNowAndNoChanges) {
  ColumnMap a = formRecord(nullptr, nullptr, nullptr);
  ColumnMap b = a;
  const auto before = columns(a);
  EntrySave::prepareForSave(a, true, kNow);
  EntrySave::prepareForSave(b, true, kNow);
  ASSERT_TRUE(a["id"].is_string());
  EXPECT_EQ(a["id"].get<std::string>().size(), 26u);
  // Two identical records prepared with the same now get different ids, so the id does not come
  // from the record or the time alone.
  EXPECT_NE(a["id"], b["id"]);
  EXPECT_EQ(a["created_at"], kNow);
  EXPECT_EQ(a["modified_at"], kNow);
  EXPECT_EQ(a["modification_count"], 0);
  EXPECT_EQ(a["service_name"], "GitHub");
  EXPECT_EQ(columns(a), before) << "set in place, no column moves";
}

TEST(EntrySaveTest, AnEditedEntryKeepsItsIdAndCreationAndCountsOneChangeMore) {
  const std::string created = "2023-05-06T07:08:09.000";
  // Each case traces a count: 4 becomes 5, while null, 2.5 and "3" each become 1. A null
  // created_at becomes now, and its count of 0 becomes 1.
  const struct {
    const char *name;
    ColumnMap created, count;
    ColumnMap createdAfter, countAfter;
  } cases[] = {
      {"counted", created, 4, created, 5},
      {"never counted", created, nullptr, created, 1},
      {"a count that is no whole number", created, 2.5, created, 1},
      {"a count as text", created, "3", created, 1},
      {"no creation time", nullptr, 0, kNow, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ColumnMap r = formRecord("01HQZX3Y4Z5A6B7C8D9E0F1G2H", c.created, c.count);
    const auto before = columns(r);
    EntrySave::prepareForSave(r, false, kNow);
    EXPECT_EQ(r["id"], "01HQZX3Y4Z5A6B7C8D9E0F1G2H");
    EXPECT_EQ(r["created_at"], c.createdAfter);
    EXPECT_EQ(r["modified_at"], kNow);
    EXPECT_EQ(r["modification_count"], c.countAfter);
    EXPECT_EQ(columns(r), before);
  }
}

} // namespace
