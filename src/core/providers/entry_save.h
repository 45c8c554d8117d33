#pragma once

#include "core/model/entry_model.h"

#include <string>

namespace EntrySave {

// The bookkeeping columns of an entry about to be stored, set in place on
// the record the form gives (which carries them as stored). A new entry
// gets a fresh id, is created `now` and counts 0 changes; an edited one
// keeps its id and creation time (`now` when it has none) and counts one
// change more (none counts as 0). Either is modified `now`.
void prepareForSave(ColumnMap &record, bool isNew, const std::string &now);

} // namespace EntrySave
