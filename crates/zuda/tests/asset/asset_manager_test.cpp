/*
 * Checks that a lookup without assets counts as success: load() returns a result holding no asset,
 * and list() one holding an empty listing.
 */
#include <gtest/gtest.h>

#include "zuda/asset/asset_manager.h"

namespace zuda::asset {
namespace {

TEST(EmptyAssetManager, FindsNothingAndListsNothing) {
  const EmptyAssetManager manager;
  for (const char* path : {"", "icons/close.svg", "fonts"}) {
    const auto loaded = manager.load(path);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_FALSE(loaded->has_value());
    const auto listed = manager.list(path);
    ASSERT_TRUE(listed.has_value());
    EXPECT_TRUE(listed->empty());
  }
}

}  // namespace
}  // namespace zuda::asset
