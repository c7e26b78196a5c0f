/*
 * Tests how observers and event listeners registered on an App are run, ordered and released. A
 * test creates entities, registers callbacks through the app or an entity's context, triggers
 * notifications inside manager.update_app, and then reads what the callbacks pushed to the
 * fixture's log. Lifetimes matter as much as delivery: entities and subscriptions sit in
 * std::optional so that a test can release them at a chosen moment. The entity counter and the
 * app's listener tables then show what is left.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_states.h"
#include "xlog/testing/log_capture.h"
#include "zuda/entity/entity_counter.h"
#include "zuda/testing/app_peer.h"
#include "zuda/event/propagate.h"

namespace zuda {
namespace {

using tests::Changed;
using tests::Closed;
using tests::Counter;
using tests::Holder;
using tests::new_counter;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ObserversTest : public ::testing::Test {
 protected:
  // Counts the entities that are alive now. Tests take it once before their setup and compare
  // against that, so entities created earlier do not matter.
  std::uint32_t live() const { return app.entity_manager().counter().live_count(); }

  // Must stay declared before app: members are initialized in declaration order, and app is a
  // reference obtained from this manager.
  AppManager manager;
  App& app = manager.app();
  std::vector<std::string> log;
};

TEST_F(ObserversTest, ContextObserversRunInAnUpdateOfTheObserverAndFlushBeforeTheNext) {
  Entity<Counter> observed = new_counter(app);
  Entity<Counter> third = new_counter(app);
  auto observer = std::optional(new_counter(app));
  std::vector<Subscription> subscriptions;
  observer->update(app, [&](Counter&, Context<Counter>& cx) {
    subscriptions.push_back(cx.on_notify_entity(observed, [&](Counter& state, const Entity<Counter>&, Context<Counter>& cx) {
      ++state.value;
      log.push_back("observer");
      // Notifies a second entity from inside the observer. Its effect is flushed before the
      // remaining observer of the first entity gets its turn, which is why "third" comes between
      // the other two in the log.
      cx.app().notify_entity(third.entity_id());
    }));
  });
  subscriptions.push_back(app.on_notify_entity(third, [&](AppManager&) {
    log.push_back("third");
    return true;
  }));
  subscriptions.push_back(app.on_notify_entity(observed, [&](AppManager&) {
    log.push_back("next observer");
    return true;
  }));
  manager.update_app([&](AppManager&) { app.notify_entity(observed.entity_id()); });
  EXPECT_THAT(log, ElementsAre("observer", "third", "next observer"));
  // The observer's state is passed to the callback as a mutable reference, so its one run leaves
  // the value at 1.
  EXPECT_EQ(observer->read(app).value, 1);

  // A released observer leaves at the next notification, without running.
  log.clear();
  // Drops the only handle to the observer while its Subscription stays in the vector, so the
  // registration has to leave because the entity is gone and not because it was cancelled. The one
  // subscriber left below is the app-level callback.
  observer.reset();
  manager.update_app([&](AppManager&) { app.notify_entity(observed.entity_id()); });
  EXPECT_THAT(log, ElementsAre("next observer"));
  EXPECT_THAT(zuda::testing::AppPeer::entity_observers(app).subscriber_ids(observed.entity_id()), ::testing::SizeIs(1));
}

TEST_F(ObserversTest, PropagateNotifyEntityNotifiesTheObserver) {
  xlog::testing::LogCapture capture;
  Entity<Counter> observed = new_counter(app);
  Entity<Holder> section = app.new_entity<Holder>([&](Context<Holder>& cx) {
    Holder holder;
    // Here the observer callback is the ready-made propagate function: a notification of the
    // observed counter becomes a notification of the section, and the subscription lives in the
    // section's own state.
    holder.subscriptions.push_back(cx.on_notify_entity(observed, entity::propagate_notify_entity));
    return holder;
  });
  Subscription counted = app.on_notify_entity(section, [&](AppManager&) {
    log.push_back("section notified");
    return true;
  });
  // Flushes what creating the entities and registering the callbacks queued, then empties the
  // capture, so that the debug messages checked below come from the one notification that follows.
  manager.flush_effects();
  capture.clear();
  manager.update_app([&](AppManager&) { app.notify_entity(observed.entity_id()); });
  EXPECT_THAT(log, ElementsAre("section notified"));
  EXPECT_THAT(capture.messages(xlog::Level::Debug),
              ElementsAre("notify_entity=zuda::tests::Counter, entity=zuda::tests::Holder"));
}

TEST_F(ObserversTest, OneRegistrationPerIdInTheIdsOrder) {
  std::vector<Entity<Counter>> counters{new_counter(app), new_counter(app), new_counter(app)};
  std::vector<EntityId> ids;
  for (const auto& counter : counters) ids.push_back(counter.entity_id());
  auto subscriptions = app.on_notify_entity_ids(ids, [&](AppManager&) {
    log.push_back("notified");
    return true;
  });
  ASSERT_EQ(subscriptions.size(), 3u);
  // Dropping the middle subscription ends the registration for ids[1] alone. All three ids are
  // notified next, but just two callbacks run.
  subscriptions.erase(subscriptions.begin() + 1);
  manager.update_app([&](AppManager&) {
    for (const EntityId id : ids) app.notify_entity(id);
  });
  EXPECT_THAT(log, ElementsAre("notified", "notified"));
  EXPECT_THAT(zuda::testing::AppPeer::entity_observers(app).subscriber_ids(ids[1]), IsEmpty());
  // An empty list of ids is allowed and gives an empty list of subscriptions.
  EXPECT_TRUE(app.on_notify_entity_ids({}, [](AppManager&) { return true; }).empty());
}

TEST_F(ObserversTest, ObjectObserversUpdateTheObservedEntityAndKeepItAlive) {
  auto observed = std::optional(new_counter(app));
  const EntityId id = observed->entity_id();
  // Held in an optional so that it can be released separately from the entity. The callback
  // receives the observed entity's own state, so one notification raises the value from 0 to 1.
  auto subscription = std::optional(
      app.on_notify_entity_object(*observed, [](Counter& counter, Context<Counter>&) { ++counter.value; }));
  manager.update_app([&](AppManager&) {
    observed->update(app, [](Counter&, Context<Counter>& cx) { cx.notify(); });
  });
  EXPECT_EQ(observed->read(app).value, 1);
  // The test's handle goes first. The entity has to survive this flush, because the registration
  // still holds it, and goes after the subscription is reset and the effects are flushed again.
  observed.reset();
  manager.flush_effects();
  EXPECT_TRUE(app.entity_manager().counter().count(id).has_value()) << "held by the registration";
  subscription.reset();
  manager.flush_effects();
  EXPECT_FALSE(app.entity_manager().counter().count(id).has_value());
}

TEST_F(ObserversTest, OnEventHandlesTheEntitysOwnEventsAndDoesNotKeepItAlive) {
  const std::uint32_t before = live();
  auto counter = std::optional(app.new_entity<Holder>([&](Context<Holder>& cx) {
    Holder holder;
    // Stored in the entity's own state, as components keep their subscriptions.
    holder.subscriptions.push_back(cx.on_event<Changed>([&](Holder&, const Changed& event, Context<Holder>&) {
      log.push_back("own event " + std::to_string(event.value));
    }));
    return holder;
  }));
  manager.flush_effects();
  manager.update_app([&](AppManager&) {
    counter->update(app, [](Holder&, Context<Holder>& cx) { cx.emit(Changed{3}); });
  });
  EXPECT_THAT(log, ElementsAre("own event 3"));
  counter.reset();
  manager.flush_effects();
  // The entity stores a subscription to its own events. If that callback held the entity strongly,
  // the two would keep each other alive and the count would stay one too high.
  EXPECT_EQ(live(), before);
}

TEST_F(ObserversTest, ContextEventSubscriptionsEndWithTheSubscriber) {
  Entity<Counter> emitter = new_counter(app);
  auto subscriber = std::optional(new_counter(app));
  subscriber->update(app, [&](Counter&, Context<Counter>& cx) {
    cx.on_notify_entity_event<Changed>(emitter, [&](Counter& state, const Entity<Counter>& from, const Changed& event,
                                                    Context<Counter>&) {
        state.value += event.value;
        // Detached, so no Subscription object controls the listener's life. What ends it is the
        // subscriber's release, tested further down.
        log.push_back("from " + std::to_string(from.entity_id().index));
      }).detach();
  });
  manager.update_app([&](AppManager&) { app.notify_entity_event(emitter.entity_id(), Changed{2}); });
  EXPECT_EQ(subscriber->read(app).value, 2);
  EXPECT_THAT(log, ElementsAre("from " + std::to_string(emitter.entity_id().index)));

  subscriber.reset();
  // The listener is removed lazily: the event has to be sent once more after the release so that
  // the callback is tried, declines, and is taken off the list.
  manager.update_app([&](AppManager&) { app.notify_entity_event(emitter.entity_id(), Changed{2}); });
  EXPECT_EQ(zuda::testing::AppPeer::entity_event_listeners(app).len(), 0u) << "the callback declined once its subscriber was gone";
}

// A wrapper entity that owns the entity it wraps and re-emits its events.
Entity<Holder> new_wrapper(App& app, bool once) {
  return app.new_entity<Holder>([&](Context<Holder>& cx) {
    Holder holder;
    // The wrapper holds the wrapped counter strongly, so each wrapper accounts for two live
    // entities and releasing it releases both.
    holder.held = new_counter(cx);
    holder.subscriptions.push_back(once ? event::propagate_notify_entity_event_once<Changed>(cx, *holder.held, cx.entity())
                                        : event::propagate_notify_entity_event<Changed>(cx, *holder.held, cx.entity()));
    return holder;
  });
}

TEST_F(ObserversTest, ForwardedEventsReachTheWrapper) {
  xlog::testing::LogCapture capture;
  std::vector<int> always, once;
  Entity<Holder> forwarding = new_wrapper(app, false);
  Entity<Holder> forwarding_once = new_wrapper(app, true);
  Subscription a = app.on_notify_entity_event<Changed>(forwarding, [&](const Changed& e, App&) { always.push_back(e.value); });
  Subscription b =
      app.on_notify_entity_event<Changed>(forwarding_once, [&](const Changed& e, App&) { once.push_back(e.value); });
  // Each inner entity emits Changed{1}, Closed and Changed{2}. The forwarding is registered for
  // Changed, so Closed does not pass; the repeating wrapper delivers 1 and 2, while the one-shot
  // wrapper stops after 1.
  manager.update_app([&](AppManager&) {
    for (const Entity<Holder>* wrapper : {&forwarding, &forwarding_once}) {
      const EntityId inner = wrapper->read(app).held->entity_id();
      app.notify_entity_event(inner, Changed{1});
      app.notify_entity_event(inner, Closed{});
      app.notify_entity_event(inner, Changed{2});
    }
  });
  EXPECT_THAT(always, ElementsAre(1, 2));
  EXPECT_THAT(once, ElementsAre(1));
  // Contains compares whole messages, so exactly two must have this text, although three events
  // are forwarded in total.
  EXPECT_THAT(capture.messages(xlog::Level::Debug), ::testing::Contains("propagate_notify_entity_event").Times(2));
}

// Forwarding callbacks used to hold their wrapper strongly under the wrapped
// entity, which the wrapper owns: neither could ever be released.
TEST_F(ObserversTest, WrappersAndTheirForwardingAreReleasedTogether) {
  const std::uint32_t before = live();
  std::vector<Entity<Holder>> wrappers;
  manager.update_app([&](AppManager&) {
    // Alternates between the two kinds, 50 one-shot and 50 repeating, so that neither kind can
    // leak unnoticed.
    for (int i = 0; i < 100; ++i) wrappers.push_back(new_wrapper(app, i % 2 == 0));
  });
  // 100 wrappers with one wrapped counter each make 200 entities.
  EXPECT_EQ(live(), before + 200);
  // No event is sent after the release, so the listeners must go with their entities and not at a
  // next delivery.
  manager.update_app([&](AppManager&) { wrappers.clear(); });
  EXPECT_EQ(live(), before);
  EXPECT_EQ(app.entity_manager().stored_count(), 0u);
  EXPECT_EQ(zuda::testing::AppPeer::entity_event_listeners(app).len(), 0u);
}

}  // namespace
}  // namespace zuda
