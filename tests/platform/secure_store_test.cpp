/*
 * Checks that installing a new backend behind the process-wide secure store keeps the same handle
 * object but discards values cached from the previous backend.
 */
#include "platform/secure_store.h"

#include <gtest/gtest.h>

TEST(DefaultSecureStore, SwappingTheBackendKeepsTheHandleAndDropsTheCache) {
  auto first = std::make_unique<MemorySecureStore>();
  first->entries["k"] = "old";
  setDefaultSecureStoreBackend(std::move(first));
  SecureStore *handle = &defaultSecureStore();
  EXPECT_EQ(handle->read("k"), "old");

  auto second = std::make_unique<MemorySecureStore>();
  MemorySecureStore *backend = second.get();
  setDefaultSecureStoreBackend(std::move(second));
  EXPECT_EQ(&defaultSecureStore(), handle) << "holders of the handle stay valid";
  EXPECT_EQ(handle->read("k"), std::nullopt) << "nothing cached from the old backend";
  // Exactly one read reached the new backend, so the miss above came from it and not from a cache.
  EXPECT_EQ(backend->reads, 1);
}
