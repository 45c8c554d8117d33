/*
 * Checks that the home tabs' date sort puts times written with a Z or an offset on the local
 * clock, among stored local times that carry no zone, and keeps an unreadable date last in both
 * directions.
 */
#include "core/model/credential_model.h"
#include "entry_views/entry_kind_view.h"
#include "pages/home_tabs.h"
#include "support/local_zone.h"

#include <gtest/gtest.h>

// Entries from another program's file may carry a zone on their times; the
// date sort reads them on the local clock beside the stored local times.
TEST(HomeTabsDates, DateSortReadsZonedTimesOnTheLocalClock) {
  const LocalZone zone; // UTC+2
  const auto make = [](const char *service, const char *modified) {
    return Credential(std::string("id-") + service, service, "u", "e@x", "pw", std::nullopt, false,
                      std::nullopt, std::string(modified), 0);
  };
  const Credential ten = make("ten", "2024-03-01T10:00:00.000");
  // 09:30Z read at UTC+2 is 11:30 local, so this entry falls between the offset one at 10:30 and
  // noon.
  const Credential elevenThirtyUtc = make("utc", "2024-03-01T09:30:00Z");
  // 10:30+02:00 is 08:30 UTC, which is 10:30 again on a UTC+2 clock: half an hour after ten and an
  // hour before the Z entry.
  const Credential tenThirtyOffset = make("offset", "2024-03-01T10:30:00+02:00");
  const Credential noon = make("noon", "2024-03-01T12:00:00.000");
  // A modified time that is no date at all; both expected orders put it last, ascending and
  // descending alike.
  const Credential undated = make("undated", "---");
  const EntryKindView &v = entryKindView(EntryKind::Credential);
  const std::vector<EntryRef> stored = {
      {&v, &undated}, {&v, &noon}, {&v, &elevenThirtyUtc}, {&v, &ten}, {&v, &tenThirtyOffset}};
  struct Case {
    const char *option;
    std::vector<QString> order;
  };
  const Case cases[] = {
      {"Date Asc", {"ten", "offset", "utc", "noon", "undated"}},
      {"Date Desc", {"noon", "utc", "offset", "ten", "undated"}},
  };
  for (const Case &c : cases) {
    // Each case sorts its own copy of the same mixed order, so the descending case does not start
    // from the ascending result.
    std::vector<EntryRef> entries = stored;
    sortEntries(entries, c.option);
    std::vector<QString> titles;
    for (const EntryRef &r : entries)
      titles.push_back(r.view->title(*r.entry));
    EXPECT_EQ(titles, c.order) << c.option;
  }
}
