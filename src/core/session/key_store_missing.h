#pragma once

#include <exception>

// Whether `e` says that no key store answers at all (none runs in the
// session), rather than one that is locked or refused: the window words it
// as something to start, not to unlock.
bool isKeyStoreMissing(const std::exception &e);
