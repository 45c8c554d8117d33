/*
 * OwnTexts members pick their English or Spanish text from own_messages.def at each call, by the
 * language of the current intl locale.
 */
#include "core/i18n/own_texts.h"

#include "core/i18n/message_lookup.h"

namespace {
bool english() {
  // Any "en" variant counts: "en_GB" gives English; an empty locale or "fr" gives Spanish.
  return intl::languagePart(intl::defaultLocale()) == u"en";
}
} // namespace

const OwnTexts &OwnTexts::of() {
  static const OwnTexts texts;
  return texts;
}

#define QUORV_MESSAGE(key, es, en)                                                                           \
  QString OwnTexts::key() const {                                                                            \
    return QString::fromUtf8(english() ? en : es);                                                           \
  }
#include "core/i18n/own_messages.def"
#undef QUORV_MESSAGE
