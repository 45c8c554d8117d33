/*
 * Builds the English catalogue from messages.def, taking each entry's English text or the English
 * parts around its argument, once on first request.
 */
#include "core/i18n/messages_all.h"

namespace intl {

namespace {
MessageMap notInlinedMessages() {
  MessageMap m;
#define QUORV_MESSAGE(key, es, en) m.insert(QStringLiteral(#key), {QString::fromUtf8(en), {}, false});
// Argument entries set takesArgument, so apply puts the argument between the two parts.
#define QUORV_MESSAGE_ARG(key, esBefore, esAfter, enBefore, enAfter)                                         \
  m.insert(QStringLiteral(#key), {QString::fromUtf8(enBefore), QString::fromUtf8(enAfter), true});
#include "core/i18n/messages.def"
#undef QUORV_MESSAGE
#undef QUORV_MESSAGE_ARG
  return m;
}
} // namespace

const MessageLookup &englishMessages() {
  static const MessageLookup messages(QStringLiteral("en"), notInlinedMessages());
  return messages;
}

} // namespace intl
