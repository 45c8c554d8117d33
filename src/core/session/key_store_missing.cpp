/*
 * Answers by dynamic type alone: a KeyStoreMissingError or its subclass.
 */
#include "core/session/key_store_missing.h"

#include "core/platform/key_store_missing_error.h"

bool isKeyStoreMissing(const std::exception &e) {
  return dynamic_cast<const KeyStoreMissingError *>(&e) != nullptr;
}
