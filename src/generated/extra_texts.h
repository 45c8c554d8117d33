#pragma once

#include <QString>

// The texts kept beside the catalogue (generated/intl/extra_messages.def),
// in the current interface language; Spanish when it is not English.
namespace ExtraText {
#define QUORV_EXTRA(key, es, en) QString key();
#include "generated/intl/extra_messages.def"
#undef QUORV_EXTRA
} // namespace ExtraText
