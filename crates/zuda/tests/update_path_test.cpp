/*
 * Follows entity state through updates, queued effects and release. An update leases the state out
 * and puts it back afterwards, so reaching the same entity in between ends the process. Dropping
 * the last handle doesn't destroy the state at once: that happens in a flush, which a test starts
 * with `flush_effects` or gets at the end of `update_app`. Tracked states report their destruction
 * into a vector, and the entity counter shows how many handles remain.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_states.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity_counter.h"

namespace zuda {
namespace {

using tests::Counter;
using tests::count_of;
using tests::new_counter;
using tests::Tracked;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

TEST(UpdateEntity, NestedUpdatesOfOtherEntitiesWork) {
  AppManager manager;
  App& app = manager.app();
  Entity<Counter> a = new_counter(app, 1);
  Entity<Counter> b = new_counter(app, 10);
  // `b` goes from 10 to 11 and returns that, so `a` becomes 1 + 11 = 12. The lease on `b` has
  // ended by the time it is read, which adds 11 more and gives 23.
  const int sum = a.update(app, [&](Counter& outer, Context<Counter>& cx) {
    // A context stands in for the App.
    const int inner = b.update(cx, [](Counter& inner, Context<Counter>&) { return ++inner.value; });
    outer.value += inner;
    return outer.value + b.read(cx).value;
  });
  EXPECT_EQ(sum, 23);
  EXPECT_EQ(a.read(app).value, 12);
  EXPECT_EQ(app.read_entity(b, [](const Counter& state, Context<Counter>&) { return state.value; }), 11);
}

TEST(UpdateEntityDeathTest, ReachingAnEntityDuringItsOwnUpdateStops) {
  AppManager manager;
  App& app = manager.app();
  Entity<Counter> counter = new_counter(app);
  // Each death test runs its statement in a child process, so the same counter serves all three
  // cases. `update` and `read_entity` both need the lease and fail with the same message; a plain
  // `read` has its own.
  EXPECT_DEATH(counter.update(app,
                              [](Counter&, Context<Counter>& cx) {
                                cx.entity().update(cx, [](Counter&, Context<Counter>&) {});
                              }),
               "cannot lease zuda::tests::Counter while it is already being updated");
  EXPECT_DEATH(counter.update(app,
                              [](Counter&, Context<Counter>& cx) {
                                cx.app().read_entity(cx.entity(), [](const Counter&, Context<Counter>&) {});
                              }),
               "cannot lease zuda::tests::Counter while it is already being updated");
  EXPECT_DEATH(counter.update(app, [](Counter&, Context<Counter>& cx) { (void)cx.entity().read(cx); }),
               "cannot read zuda::tests::Counter while it is already being updated");
}

TEST(NewEntityDeathTest, TheBuilderCannotUpdateTheEntityItBuilds) {
  AppManager manager;
  App& app = manager.app();
  // While the builder runs, the entity has an id and handles but no state yet. Updating it then
  // fails just like updating one whose state is leased out.
  EXPECT_DEATH(app.new_entity<Counter>([](Context<Counter>& cx) {
    cx.entity().update(cx, [](Counter&, Context<Counter>&) {});
    return Counter{};
  }),
               "cannot lease zuda::tests::Counter while it is already being updated");
}

TEST(NewEntity, TheCreationEffectHoldsTheEntityUntilTheFlush) {
  AppManager manager;
  App& app = manager.app();
  std::vector<std::string> destroyed;
  // Kept in an optional so that the test can drop the handle at a moment of its choosing.
  auto entity = std::optional(app.new_entity<Tracked>([&](Context<Tracked>& cx) {
    EXPECT_EQ(count_of(app, cx.entity()), 2u) << "the reservation and the context";
    return Tracked("built", [&](const std::string& name) { destroyed.push_back(name); });
  }));
  EXPECT_EQ(count_of(app, *entity), 2u) << "the handle and the queued creation effect";
  ASSERT_EQ(app.pending_effects().size(), 1u);
  EXPECT_TRUE(std::holds_alternative<app::Effect::NewEntity>(app.pending_effects().front().variant));

  // Only the queued creation effect holds the entity now, so nothing is destroyed until the flush
  // has handled that effect.
  entity.reset();
  EXPECT_THAT(destroyed, IsEmpty());
  manager.flush_effects();
  EXPECT_THAT(destroyed, ElementsAre("built")) << "released in the pass after the effect let go of it";
  EXPECT_EQ(app.entity_manager().counter().live_count(), 0u);
}

TEST(WeakEntityUpdate, ADroppedEntityRunsNothing) {
  AppManager manager;
  App& app = manager.app();
  auto strong = std::optional(new_counter(app));
  // Makes the creation effect let go of the entity. Otherwise it would still hold a handle after
  // `strong` is reset, and the weak handle would still work.
  manager.flush_effects();
  const WeakEntity<Counter> weak = strong->downgrade();
  // With a callback that returns nothing, the result is a bool telling whether it ran. With one
  // that returns a value, as below, it is an optional, empty if the entity is gone.
  EXPECT_TRUE(weak.update(app, [](Counter& counter, Context<Counter>&) { ++counter.value; }));
  EXPECT_EQ(weak.update(app, [](Counter& counter, Context<Counter>&) { return counter.value; }), 1);

  strong.reset();  // dropped, not yet released
  bool ran = false;
  EXPECT_FALSE(weak.update(app, [&](Counter&, Context<Counter>&) { ran = true; }));
  EXPECT_EQ(weak.update(app, [&](Counter&, Context<Counter>&) { return ran = true; }), std::nullopt);
  EXPECT_FALSE(ran);
}

TEST(UpdateEntity, AnEntityDroppedDuringItsUpdateIsReleasedByTheNextFlush) {
  AppManager manager;
  App& app = manager.app();
  std::vector<std::string> destroyed;
  auto outside = std::optional(app.new_entity<Tracked>(
      [&](Context<Tracked>&) { return Tracked("self", [&](const std::string& name) { destroyed.push_back(name); }); }));
  manager.flush_effects();
  // A second handle, through which the update is called, so that `outside` can be reset while the
  // callback runs. The last handle goes in the `update_app` below.
  auto caller = std::optional(*outside);
  caller->update(app, [&](Tracked& state, Context<Tracked>&) {
    outside.reset();
    // Changed after the drop, so the name reported at the end shows that the destroyed state is
    // the updated one.
    state.name = "updated";
  });
  EXPECT_THAT(destroyed, IsEmpty());
  manager.update_app([&](AppManager&) {
    caller.reset();
    EXPECT_THAT(destroyed, IsEmpty()) << "never released inside an update";
  });
  EXPECT_THAT(destroyed, ElementsAre("updated")) << "the state went back before its release";
}

TEST(FlushEffects, AStateHoldingTheLastHandleOfAnotherReleasesBothInOneStep) {
  AppManager manager;
  App& app = manager.app();
  std::vector<std::string> destroyed;
  const auto track = [&](const char* name) {
    return app.new_entity<Tracked>(
        [&](Context<Tracked>&) { return Tracked(name, [&](const std::string& n) { destroyed.push_back(n); }); });
  };
  // Creating both inside `update_app` lets its closing flush clear the creation effects. After
  // that, `outer` is the only handle to the outer entity, and the outer state holds the only one
  // to the inner.
  auto outer = std::optional(manager.update_app([&](AppManager&) {
    Entity<Tracked> inner = track("inner");
    Entity<Tracked> outer = track("outer");
    outer.update(app, [&](Tracked& state, Context<Tracked>&) { state.held = std::move(inner); });
    return outer;
  }));
  manager.update_app([&](AppManager&) {
    outer.reset();
    // Runs during the flush and must already find both gone. The order follows from destruction:
    // the outer state reports itself in its destructor body, and only then is its `held` member
    // destroyed, which lets go of the inner entity.
    app.defer([&](AppManager&) { EXPECT_THAT(destroyed, ElementsAre("outer", "inner")); });
  });
  EXPECT_THAT(destroyed, ElementsAre("outer", "inner"));
  EXPECT_EQ(app.entity_manager().counter().live_count(), 0u);
}

TEST(DetectAccessedEntities, ReportsTheEntitiesAStepAccessedFirst) {
  AppManager manager;
  App& app = manager.app();
  Entity<Counter> existing = new_counter(app);
  // `existing` was accessed before this step, so it isn't reported although it is updated and read
  // here. The new counter starts from its value, which the update has just raised from 0 to 1.
  auto [created, accessed] = app.detect_accessed_entities([&](App& app) {
    existing.update(app, [](Counter& counter, Context<Counter>&) { ++counter.value; });
    return new_counter(app, existing.read(app).value);
  });
  EXPECT_EQ(created.read(app).value, 1);
  EXPECT_THAT(accessed, UnorderedElementsAre(created.entity_id()));
  // A callback without a result gives just the set. It is empty because `created` has been
  // accessed before.
  EXPECT_THAT(app.detect_accessed_entities([&](App& app) { (void)created.read(app); }), IsEmpty());
}

TEST(ContextCallbacks, UpdateCallbacksHoldTheEntityActionCallbacksDoNot) {
  AppManager manager;
  App& app = manager.app();
  auto entity = std::optional(new_counter(app, 1));
  manager.flush_effects();
  const EntityId id = entity->entity_id();
  // In an optional, so that the handle inside the callback can be dropped later by resetting it.
  auto add = std::optional(entity->update(app, [](Counter&, Context<Counter>& cx) {
    return cx.new_update_callback([](Counter& counter, int amount, Context<Counter>&) { return counter.value += amount; });
  }));
  auto set = entity->update(app, [](Counter&, Context<Counter>& cx) {
    return cx.new_action_callback([](Counter& counter, int amount, Context<Counter>&) { counter.value = amount; });
  });
  // Starting from 1, adding 2 gives 3; `set` then replaces that with 10, and the later call adds 1
  // and returns 11.
  EXPECT_EQ((*add)(2, app), 3);
  set(10, app);
  EXPECT_EQ(entity->read(app).value, 10);

  entity.reset();
  manager.flush_effects();
  // The one handle left is the one in `add`. `set` keeps none, or the count would be 2.
  EXPECT_EQ(app.entity_manager().counter().count(id), 1u) << "the update callback keeps it alive";
  EXPECT_EQ((*add)(1, app), 11);

  add.reset();
  manager.flush_effects();
  // No count at all, rather than 0, means the entity has been released and its id is no longer
  // known.
  EXPECT_EQ(app.entity_manager().counter().count(id), std::nullopt);
  set(5, app);  // a released entity: nothing runs
}

}  // namespace
}  // namespace zuda
