/*
 * Forwards to the cipher's check, so window and cipher accept the same bytes.
 */
#include "core/util/utf8.h"

#include "core/crypto/crypto.h"

bool utf8::isValid(std::string_view bytes) {
  return crypto::isValidUtf8(bytes);
}
