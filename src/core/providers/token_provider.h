#pragma once

#include "core/providers/entry_provider.h"

using TokenProvider = EntryProvider<Token>;
