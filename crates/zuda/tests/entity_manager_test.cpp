/*
 * Checks how the store keeps the states behind entity handles: inserting, reading, leasing,
 * draining and final destruction. A reserved id has no state until an insert supplies one, and a
 * lease takes the state out until the lease ends. Dropping the last handle leaves the state
 * stored; a drain then hands it to the caller, or the store's own destruction ends it. States that
 * log their destruction show when that happens and in what order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_states.h"
#include "zuda/entity/entity_counter.h"
#include "zuda/entity/entity_manager.h"

namespace zuda::entity {
namespace {

using tests::Counter;
using tests::Tracked;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// A second state type whose name must show up in the message when a handle's type and the stored
// state disagree.
struct Other {
  static constexpr std::string_view type_name = "zuda::tests::Other";
};

TEST(EntityManagerDeathTest, ReadsAndLeasesOfAStateThatIsNotStoredStop) {
  EntityManager store;
  Entity<Counter> reserved = store.reserve<Counter>();
  // A state that was never inserted is reported with the same message as one that is out on lease.
  EXPECT_DEATH(store.get(reserved), "cannot read zuda::tests::Counter while it is already being updated");
  EXPECT_DEATH(store.lease(reserved), "cannot lease zuda::tests::Counter while it is already being updated");

  store.insert(reserved.entity_id(), util::AnyBox::make<Counter>());
  // The lease stays alive to the end of the test, so both calls below find the state absent.
  auto lease = store.lease(reserved);
  EXPECT_DEATH(store.get(reserved), "cannot read zuda::tests::Counter while it is already being updated");
  EXPECT_DEATH(store.lease(reserved), "cannot lease zuda::tests::Counter while it is already being updated");
}

TEST(EntityManagerDeathTest, ReadingThroughAHandleOfAnotherTypeStops) {
  EntityManager store;
  Entity<Other> handle = store.reserve<Other>();
  store.insert(handle.entity_id(), util::AnyBox::make<Counter>());
  EXPECT_DEATH(store.get(handle), "cannot read zuda::tests::Other while it is already being updated");
}

TEST(EntityManager, ALeaseComesBackAndEveryAccessIsRecorded) {
  EntityManager store;
  Entity<Counter> entity = store.reserve<Counter>();
  store.insert(entity.entity_id(), util::AnyBox::make<Counter>(Counter{5}));
  // The address is kept to compare after the lease: an equal pointer shows that the same object
  // came back.
  const Counter* before = &store.get(entity);
  {
    // The inner scope ends the lease, and its destructor puts the state back before the next read.
    auto lease = store.lease(entity);
    EXPECT_EQ(store.stored_count(), 0u);
    lease.state_as<Counter>().value = 6;
  }
  EXPECT_EQ(&store.get(entity), before) << "the state is moved out and back, never copied";
  EXPECT_EQ(store.get(entity).value, 6);
  // Two reads and a lease of one entity leave a single entry, because accesses are kept as a set.
  EXPECT_THAT(store.accessed_ids(), UnorderedElementsAre(entity.entity_id()));

  const EntityIdSet extra{EntityId{1, 40}};
  // Extending merges into the set and does not need the id to belong to a stored entity; an empty
  // set adds nothing.
  store.extend_accessed(extra);
  store.extend_accessed({});
  EXPECT_THAT(store.accessed_ids(), UnorderedElementsAre(entity.entity_id(), EntityId{1, 40}));
}

TEST(EntityManager, InsertKeepsTheNewestVersion) {
  // Declared before the store, because states destroyed along with the store still write to this
  // log.
  std::vector<std::string> destroyed;
  const auto tracked = [&](std::string name) {
    return util::AnyBox::from_fn([&] { return Tracked(name, [&](const std::string& n) { destroyed.push_back(n); }); });
  };
  EntityManager store;
  Entity<Tracked> entity = store.reserve<Tracked>();
  store.insert(entity.entity_id(), tracked("first"));
  store.insert(entity.entity_id(), tracked("second"));
  EXPECT_THAT(destroyed, ElementsAre("first")) << "same version: the old state goes";
  EXPECT_EQ(store.get(entity).name, "second");

  // An insert under a released id whose index a newer entity now owns.
  const EntityId stale = entity.entity_id();
  { Entity<Tracked> gone = std::move(entity); }
  destroyed.clear();
  // The result is held in a local so the released state lives on; discarding it would destroy
  // "second" at once and fail the check below.
  auto released = store.drain_dropped();
  ASSERT_EQ(released.size(), 1u);
  EXPECT_THAT(destroyed, IsEmpty()) << "the flush decides when released states go";
  Entity<Tracked> newer = store.reserve<Tracked>();
  ASSERT_EQ(newer.entity_id().index, stale.index);
  store.insert(newer.entity_id(), tracked("newer"));
  // The stale id has the same index but an older version, so the incoming state is destroyed and
  // the stored one stays.
  store.insert(stale, tracked("stale"));
  EXPECT_THAT(destroyed, ElementsAre("stale"));
  EXPECT_EQ(store.get(newer).name, "newer");
}

TEST(EntityManager, DrainHandsOverReleasedStatesInDropOrder) {
  EntityManager store;
  auto a = std::optional(store.reserve<Counter>());
  auto b = std::optional(store.reserve<Counter>());
  auto unstored = std::optional(store.reserve<Counter>());
  const EntityId a_id = a->entity_id(), b_id = b->entity_id();
  store.insert(a_id, util::AnyBox::make<Counter>(Counter{1}));
  store.insert(b_id, util::AnyBox::make<Counter>(Counter{2}));
  // Dropped first, so the drain meets an id without a state before the two that have one and must
  // carry on past it.
  unstored.reset();
  a.reset();
  b.reset();

  auto released = store.drain_dropped();
  ASSERT_EQ(released.size(), 2u) << "a reservation dropped before its insert yields nothing";
  EXPECT_EQ(released[0].first, a_id);
  EXPECT_EQ(released[0].second.downcast<Counter>()->value, 1);
  EXPECT_EQ(released[1].first, b_id);
  EXPECT_THAT(store.accessed_ids(), IsEmpty());
  // The reservation without a state is released too: three ids were live, though only two states
  // came out.
  EXPECT_EQ(store.counter().live_count(), 0u);
  EXPECT_TRUE(store.drain_dropped().empty());
}

TEST(EntityManager, DestroyingTheStoreDestroysStatesInIndexOrder) {
  std::vector<std::string> destroyed;
  std::optional<WeakEntity<Tracked>> weak;
  {
    EntityManager store;
    for (const char* name : {"one", "two", "three"}) {
      Entity<Tracked> entity = store.reserve<Tracked>();
      store.insert(entity.entity_id(), util::AnyBox::from_fn([&] {
                     return Tracked(name, [&](const std::string& n) { destroyed.push_back(n); });
                   }));
      // Overwritten on each pass, so it ends up pointing at the entity of "three", and it outlives
      // the store for the last check.
      weak = entity.downgrade();
      // The handles are dropped here; their states wait for a drain that never comes.
    }
    EXPECT_THAT(destroyed, IsEmpty());
  }
  // Nothing was drained, so no index was reused and index order equals the order of insertion.
  EXPECT_THAT(destroyed, ElementsAre("one", "two", "three"));
  EXPECT_FALSE(weak->upgrade().has_value());
}

}  // namespace
}  // namespace zuda::entity
