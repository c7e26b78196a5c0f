/*
 * Checks how strong and weak handles drive the reference counts behind entity ids. A reservation
 * starts with a count of one, copies and upgrades raise it, and the drop that reaches zero puts
 * the id on the dropped list. The id leaves that list, and its index becomes free for reuse, when
 * the store drains. Handles may be cloned and dropped on other threads meanwhile, while reserving
 * and draining stay on the main thread here.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "test_states.h"
#include "zuda/entity/entity_counter.h"
#include "zuda/entity/entity_manager.h"

namespace zuda::entity {
namespace {

using tests::Counter;
using ::testing::ElementsAre;

TEST(EntityId, AllocationAndReuseSequence) {
  EntityManager store;
  EntityId first_id;
  {
    Entity<Counter> first = store.reserve<Counter>();
    first_id = first.entity_id();
    EXPECT_EQ(first_id.index, 1u);
    EXPECT_EQ(first_id.version, 1u);
    // The version fills the high 32 bits and the index the low ones: 1 * 4294967296 + 1 =
    // 4294967297.
    EXPECT_EQ(first_id.as_u64(), 4294967297u);
    EXPECT_EQ(AnyEntity(first).debug_string(), "AnyEntity { entity_id: 4294967297 }");
    EXPECT_EQ(first.debug_string(), "Entity { entity_id: 4294967297, type_name: \"zuda::tests::Counter\" }");
  }
  // Without the drain the index would still be taken, and the next reservation could not get index
  // 1 again.
  store.drain_dropped();
  Entity<Counter> reused = store.reserve<Counter>();
  EXPECT_EQ(reused.entity_id().index, 1u);
  // One release and one reuse move the version from 1 to 3, so the packed id becomes 3 *
  // 4294967296 + 1 = 12884901889 and differs from the old one.
  EXPECT_EQ(reused.entity_id().version, 3u);
  EXPECT_EQ(reused.entity_id().as_u64(), 12884901889u);

  // Released in the order a, b: reused b first.
  auto a = std::optional(store.reserve<Counter>());
  auto b = std::optional(store.reserve<Counter>());
  // The ids are copied out first because the handles are gone by the time they are compared.
  const EntityId a_id = a->entity_id(), b_id = b->entity_id();
  a.reset();
  b.reset();
  EXPECT_THAT(store.counter().dropped_ids(), ElementsAre(a_id, b_id));
  store.drain_dropped();
  // Free indexes come back last in, first out: b was released after a, so its index is handed out
  // first.
  EXPECT_EQ(store.reserve<Counter>().entity_id().index, b_id.index);
}

TEST(EntityHandles, CloneAndDropAcrossThreadsKeepExactCounts) {
  EntityManager store;
  Entity<Counter> shared = store.reserve<Counter>();
  Entity<Counter> other = store.reserve<Counter>();
  constexpr int kThreads = 8;
  constexpr int kRounds = 20'000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The threads share one handle by reference, so it must stay in place until they are joined.
    // Together they run 8 * 20000 = 160000 rounds, and one lost or doubled update would leave the
    // final count off 1.
    threads.emplace_back([&shared] {
      for (int i = 0; i < kRounds; ++i) {
        Entity<Counter> clone = shared;
        AnyWeakEntity weak = clone.downgrade();
        auto upgraded = weak.upgrade();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(store.counter().count(shared.entity_id()), 1u);
  EXPECT_TRUE(store.counter().dropped_ids().empty());

  // The last handle of `shared` goes on a background thread while the main
  // thread clones and drops another entity's handle.
  const EntityId shared_id = shared.entity_id();
  std::vector<Entity<Counter>> last;
  last.push_back(std::move(shared));
  // The vector moves into the thread's closure, which makes clear() there the drop that takes the
  // count to zero. The lambda is mutable because clearing changes its captured vector.
  std::thread dropper([last = std::move(last)]() mutable { last.clear(); });
  for (int i = 0; i < kRounds; ++i) Entity<Counter> clone = other;
  dropper.join();
  EXPECT_THAT(store.counter().dropped_ids(), ElementsAre(shared_id));
  EXPECT_EQ(store.counter().count(other.entity_id()), 1u);
}

TEST(EntityHandles, MainThreadReservesAndReleasesBesideHandleTrafficOnOtherThreads) {
  EntityManager store;
  std::vector<Entity<Counter>> entities;
  // The vector is complete before the threads start and is not changed afterwards, so they can
  // read its elements without a lock.
  for (int i = 0; i < 64; ++i) entities.push_back(store.reserve<Counter>());
  // Other threads clone, upgrade and drop handles of those entities for as
  // long as the main thread works, so every step of it meets their traffic.
  std::atomic<bool> done{false};
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < 8; ++t) {
    threads.emplace_back([&entities, &done, t] {
      // The threads start at different handles, and a stride of 7 shares no factor with 64, so a
      // thread that runs long enough visits all the entities.
      for (std::size_t i = t; !done.load(std::memory_order_relaxed); i += 7) {
        Entity<Counter> clone = entities[i % entities.size()];
        auto upgraded = clone.downgrade().upgrade();
      }
    });
  }
  for (int step = 0; step < 200; ++step) {
    EntityId id;
    {
      Entity<Counter> fresh = store.reserve<Counter>();
      id = fresh.entity_id();
    }
    // The 64 entities keep the handle held in the vector, so traffic on them never reaches zero
    // and the fresh id is alone in the list.
    EXPECT_THAT(store.counter().dropped_ids(), ElementsAre(id)) << "step " << step;
    store.drain_dropped();
    // A drained id has no count at all, which is distinct from a count of zero.
    EXPECT_EQ(store.counter().count(id), std::nullopt) << "step " << step;
  }
  done = true;
  for (auto& thread : threads) thread.join();

  for (const auto& entity : entities) EXPECT_EQ(store.counter().count(entity.entity_id()), 1u);
  EXPECT_TRUE(store.counter().dropped_ids().empty());
  EXPECT_EQ(store.counter().live_count(), 64u);
}

TEST(EntityHandles, WeakUpgradeFailsOnceTheCountReachedZero) {
  EntityManager store;
  auto strong = std::optional(store.reserve<Counter>());
  const WeakEntity<Counter> weak = strong->downgrade();
  EXPECT_TRUE(weak.upgrade().has_value());
  strong.reset();
  EXPECT_FALSE(weak.upgrade().has_value()) << "count zero, not yet drained";
  store.drain_dropped();
  Entity<Counter> newer = store.reserve<Counter>();
  // The check below means something only if the new entity really took over the index that the
  // weak handle names.
  ASSERT_EQ(newer.entity_id().index, weak.entity_id().index);
  EXPECT_FALSE(weak.upgrade().has_value()) << "index reused with a newer version";
  EXPECT_FALSE(WeakEntity<Counter>().upgrade().has_value());
}

TEST(EntityHandles, MovedFromHandlesAreInert) {
  EntityManager store;
  Entity<Counter> original = store.reserve<Counter>();
  const EntityId id = original.entity_id();
  Entity<Counter> moved = std::move(original);
  EXPECT_EQ(store.counter().count(id), 1u);
  { Entity<Counter> copy_of_moved_from = original; }  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(store.counter().count(id), 1u);
  EXPECT_TRUE(store.counter().dropped_ids().empty());
  moved = store.reserve<Counter>();  // assignment drops the old target
  EXPECT_THAT(store.counter().dropped_ids(), ElementsAre(id));
}

TEST(EntityHandles, OperationsAfterTheStoreIsGoneDoNothing) {
  auto store = std::make_unique<EntityManager>();
  Entity<Counter> strong = store->reserve<Counter>();
  const WeakEntity<Counter> weak = strong.downgrade();
  // Both handles outlive the counter they refer to, so copying, upgrading and dropping them have
  // to cope with its absence.
  store.reset();
  Entity<Counter> copy = strong;
  EXPECT_FALSE(weak.upgrade().has_value());
  // Dropping both (at scope end) must not stop the program either.
}

TEST(EntityCounterDeathTest, CountingAReleasedEntityStops) {
  EntityCounter counter;
  const EntityId id = counter.allocate(1);
  counter.decrement(id);
  // The death statement runs in a child process, so the count here is still zero for the next
  // check.
  EXPECT_DEATH(counter.increment(id), "previous count != 0: model should be cleaned up at most one time");
  EXPECT_DEATH(counter.decrement(id), "model should be cleaned up at most one time");
  counter.release_dropped();
  EXPECT_DEATH(counter.increment(id), "model should be cleaned up at most one time");
  // The fallible variant reports a released id by returning false, where increment stops the
  // program.
  EXPECT_FALSE(counter.try_increment(id));
}

}  // namespace
}  // namespace zuda::entity
