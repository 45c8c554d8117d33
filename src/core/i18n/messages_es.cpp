/*
 * Builds the Spanish catalogue from the Spanish texts of messages.def, the same texts S passes as
 * fallback, once on first request.
 */
#include "core/i18n/messages_all.h"

namespace intl {

namespace {
MessageMap notInlinedMessages() {
  MessageMap m;
#define QUORV_MESSAGE(key, es, en) m.insert(QStringLiteral(#key), {QString::fromUtf8(es), {}, false});
#define QUORV_MESSAGE_ARG(key, esBefore, esAfter, enBefore, enAfter)                                         \
  m.insert(QStringLiteral(#key), {QString::fromUtf8(esBefore), QString::fromUtf8(esAfter), true});
#include "core/i18n/messages.def"
#undef QUORV_MESSAGE
#undef QUORV_MESSAGE_ARG
  return m;
}
} // namespace

const MessageLookup &spanishMessages() {
  // Built on first call and kept for the run, which the lookup's stored pointer relies on.
  static const MessageLookup messages(QStringLiteral("es"), notInlinedMessages());
  return messages;
}

} // namespace intl
