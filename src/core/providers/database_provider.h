#pragma once

#include "core/providers/entry_provider.h"

using DatabaseProvider = EntryProvider<DatabaseAccess>;
