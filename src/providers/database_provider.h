#pragma once

#include "providers/entry_provider.h"

using DatabaseProvider = EntryProvider<DatabaseAccess>;
