#pragma once

#include "core/providers/entry_provider.h"

using CredentialProvider = EntryProvider<Credential>;
