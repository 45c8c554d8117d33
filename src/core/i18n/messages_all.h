#pragma once

#include "core/i18n/message_lookup.h"

#include <QString>

// The two catalogues compiled into the program and their loader.
namespace intl {

// Each built on first use and shared for the rest of the run.
const MessageLookup &spanishMessages();
const MessageLookup &englishMessages();

// Installs the catalogue that serves `localeName` (matched as the name itself,
// its canonical form, then its language part). False when none serves it;
// nothing is installed then.
bool initializeMessages(const QString &localeName);

// The catalogue serving `localeName` after the same matching, or null.
const MessageLookup *findGeneratedMessagesFor(const QString &localeName);

} // namespace intl
