#pragma once

#include "providers/entry_provider.h"

using ServerProvider = EntryProvider<ServerAccess>;
