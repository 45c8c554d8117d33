#pragma once

#include "providers/entry_provider.h"

using TokenProvider = EntryProvider<Token>;
