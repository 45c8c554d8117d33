/*
 * Stamps an entry's bookkeeping columns before it is stored: identity and creation time for a new
 * entry, an incremented change count for an edit.
 */
#include "core/providers/entry_save.h"

#include "core/util/ulid.h"

#include <cstdint>

namespace EntrySave {

void prepareForSave(ColumnMap &record, bool isNew, const std::string &now) {
  if (isNew) {
    record["id"] = newUlid();
    record["created_at"] = now;
    record["modification_count"] = 0;
  } else {
    ColumnMap &count = record["modification_count"];
    // A stored count of 4 becomes 5; a missing or non-integer count is taken as 0 and becomes 1.
    count = (count.is_number_integer() ? count.get<int64_t>() : 0) + 1;
    if (!record["created_at"].is_string())
      record["created_at"] = now;
  }
  record["modified_at"] = now;
}

} // namespace EntrySave
