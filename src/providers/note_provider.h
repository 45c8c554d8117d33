#pragma once

#include "providers/entry_provider.h"

using NoteProvider = EntryProvider<Note>;
