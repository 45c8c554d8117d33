#pragma once

#include <QString>

// quorv's own texts beside the catalogue, in the current interface language
// (Spanish unless it is English). Read through OwnTexts::of() like S::of().
class OwnTexts {
public:
  static const OwnTexts &of();

#define QUORV_MESSAGE(key, es, en) QString key() const;
#include "core/i18n/own_messages.def"
#undef QUORV_MESSAGE
};
