/*
 * Checks the caching wrapper over a MemorySecureStore, and the process-wide default store. The
 * tests look at the backend's public reads counter, entries map and failing switch to see which
 * calls reach it. Absence is never cached, a value is, a failed write drops the cached value, and
 * swapping the default backend keeps the same handle but forgets what it cached.
 */
#include "core/platform/default_secure_store.h"

#include <gtest/gtest.h>

TEST(CachedSecureStore, ReadsOnceWritesThroughAndNeverCachesFailures) {
  auto owned = std::make_unique<MemorySecureStore>();
  // The reference is taken before ownership moves into the cache. It stays valid because moving a
  // unique_ptr does not move the object it owns.
  MemorySecureStore &backend = *owned;
  CachedSecureStore store(std::move(owned));

  EXPECT_EQ(store.read("k"), std::nullopt);
  EXPECT_EQ(store.read("k"), std::nullopt);
  EXPECT_EQ(backend.reads, 2) << "absence is asked again: a locked or reset store answers it too";

  store.write("k", "v");
  EXPECT_EQ(backend.entries["k"], "v");
  EXPECT_EQ(store.read("k"), "v");
  EXPECT_EQ(backend.reads, 2) << "a value is cached";

  backend.failing = true;
  EXPECT_THROW(store.write("k", "w"), SecureStoreError);
  backend.failing = false;
  EXPECT_EQ(store.read("k"), "v") << "a failed write leaves the old value";
  // The count reaches 3 because the failed write dropped the cached "v", so this read went to the
  // backend, which still held "v".
  EXPECT_EQ(backend.reads, 3) << "a failed write drops the cached value";

  store.remove("k");
  EXPECT_EQ(store.read("k"), std::nullopt);
  EXPECT_EQ(backend.entries.count("k"), 0u);

  // Dropping the cache makes the next read reach the backend, where the failing switch applies.
  store.dropCache();
  backend.failing = true;
  EXPECT_THROW(store.read("k"), SecureStoreError);
  backend.failing = false;
  EXPECT_EQ(store.read("k"), std::nullopt) << "the failure was not cached";
}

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
  // The single read just made went to the new backend once, confirming nothing answered from the
  // old one.
  EXPECT_EQ(backend->reads, 1);
}
