#include "xstd/slot_map.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace xstd {
namespace {

using ::testing::ElementsAre;
using ::testing::Optional;

TEST(SlotMap, AFreedKeyNeverReachesTheValueThatReusesItsSlot) {
  SlotMap<std::string> map;
  const SlotKey first = map.insert("first");
  EXPECT_EQ(map.remove(first), "first");
  EXPECT_FALSE(map.contains(first));
  EXPECT_EQ(map.remove(first), std::nullopt);

  const SlotKey second = map.insert("second");
  EXPECT_EQ(second.index, first.index);  // the slot is reused...
  EXPECT_NE(second, first);              // ...under a new version
  EXPECT_EQ(map.get(first), nullptr);
  EXPECT_EQ(map.remove(first), std::nullopt);
  ASSERT_NE(map.get(second), nullptr);
  EXPECT_EQ(*map.get(second), "second");
  EXPECT_EQ(map.size(), 1u);
}

TEST(SlotMap, KeysInUseAreDistinctAndCounted) {
  SlotMap<int> map;
  std::vector<SlotKey> keys;
  for (int i = 0; i < 100; ++i) keys.push_back(map.insert(i));
  for (int i = 0; i < 100; i += 2) map.remove(keys[static_cast<std::size_t>(i)]);
  for (int i = 0; i < 50; ++i) keys.push_back(map.insert(100 + i));
  EXPECT_EQ(map.size(), 100u);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    for (std::size_t j = i + 1; j < keys.size(); ++j) EXPECT_NE(keys[i], keys[j]) << i << " and " << j;
  }
  for (int i = 1; i < 100; i += 2) EXPECT_THAT(map.get(keys[static_cast<std::size_t>(i)]), ::testing::Pointee(i));
}

// A key type of a map's owner: keys of two maps do not mix.
struct TicketId {
  std::uint32_t index;
  std::uint32_t version;
  friend bool operator==(const TicketId&, const TicketId&) = default;
};

TEST(SecondaryMap, AValueIsFoundOnlyThroughItsOwnKey) {
  SlotMap<std::monostate, TicketId> keys;
  SecondaryMap<std::unique_ptr<int>, TicketId> values;
  const TicketId first = keys.insert({});
  EXPECT_EQ(values.insert(first, std::make_unique<int>(1)), std::nullopt);
  keys.remove(first);
  const TicketId second = keys.insert({});
  ASSERT_EQ(second.index, first.index);

  EXPECT_FALSE(values.contains(second));
  EXPECT_EQ(values.remove(second), std::nullopt);
  EXPECT_EQ(values.size(), 1u);  // the stale entry stays until its own key takes it
  EXPECT_THAT(values.remove(first), Optional(::testing::Pointee(1)));

  values.insert(second, std::make_unique<int>(2));
  const auto displaced = values.insert(second, std::make_unique<int>(3));
  EXPECT_THAT(displaced, Optional(::testing::Pointee(2)));
  EXPECT_THAT(values.get(second), ::testing::Pointee(::testing::Pointee(3)));
  EXPECT_EQ(values.size(), 1u);
}

TEST(SecondaryMap, ExtractIfTakesTheMatchingEntriesWithTheirKeys) {
  SlotMap<std::monostate> keys;
  SecondaryMap<int> values;
  std::vector<SlotKey> issued;
  for (int i = 0; i < 5; ++i) {
    issued.push_back(keys.insert({}));
    values.insert(issued.back(), i);
  }
  const auto taken = values.extract_if([](SlotKey, int value) { return value % 2 == 0; });
  std::vector<int> taken_values;
  for (const auto& [key, value] : taken) {
    EXPECT_EQ(key, issued[static_cast<std::size_t>(value)]);
    taken_values.push_back(value);
  }
  EXPECT_THAT(taken_values, ElementsAre(0, 2, 4));
  EXPECT_EQ(values.size(), 2u);
  EXPECT_FALSE(values.contains(issued[0]));
  EXPECT_TRUE(values.contains(issued[1]));
}

}  // namespace
}  // namespace xstd
