/*
 * Defines one text function per entry of the extra messages table; each returns its English text
 * when the default locale's language is "en", otherwise its Spanish one.
 */
#include "generated/extra_texts.h"

#include "generated/intl/message_lookup.h"

namespace {
QString pick(const char *es, const char *en) {
  return QString::fromUtf8(intl::languagePart(intl::defaultLocale()) == QLatin1String("en") ? en : es);
}
} // namespace

namespace ExtraText {
// Each table entry expands to a function named after its key, choosing its language at every call.
#define QUORV_EXTRA(key, es, en)                                                                             \
  QString key() {                                                                                            \
    return pick(es, en);                                                                                     \
  }
#include "generated/intl/extra_messages.def"
#undef QUORV_EXTRA
} // namespace ExtraText
