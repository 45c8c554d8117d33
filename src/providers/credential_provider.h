#pragma once

#include "providers/entry_provider.h"

using CredentialProvider = EntryProvider<Credential>;
