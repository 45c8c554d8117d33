#pragma once

#include "core/providers/entry_provider.h"

using ServerProvider = EntryProvider<ServerAccess>;
