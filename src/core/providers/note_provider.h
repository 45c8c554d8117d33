#pragma once

#include "core/providers/entry_provider.h"

using NoteProvider = EntryProvider<Note>;
