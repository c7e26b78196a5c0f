/*
 * Exercises the app's effect queue: notifications, events, deferred calls and releases are queued
 * during an update and run when it ends. Tests register observers or listeners, queue work inside
 * update_app and then compare a log with the order they expect. A registration lasts as long as
 * its Subscription is held, which is why the unused-looking locals matter. Some tests reach the
 * listener sets directly through AppPeer, to count what is left or to call a listener without
 * going through the queue.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/core.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "test_states.h"
#include "zuda/testing/app_peer.h"
#include "xlog/testing/log_capture.h"

namespace zuda {
namespace {

using tests::Changed;
using tests::Closed;
using tests::Counter;
using tests::new_counter;
using tests::Tracked;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class EffectsTest : public ::testing::Test {
 protected:
  // A notification observer that logs `name` and stays.
  Subscription observe(const AnyEntity& entity, std::string name) {
    // Returning true keeps the observer registered for the next notification. It writes to the
    // fixture's log through this, so the Subscription must not outlive the test.
    return app.on_notify_entity(entity, [this, name = std::move(name)](AppManager&) {
      log.push_back(name);
      return true;
    });
  }

  // Declared before app, which is a reference obtained from it.
  AppManager manager;
  App& app = manager.app();
  std::vector<std::string> log;
};

TEST_F(EffectsTest, NotificationsCoalesceWhileOneIsQueued) {
  Entity<Counter> counter = new_counter(app);
  Subscription subscription = observe(counter, "observer");
  manager.flush_effects();

  manager.update_app([&](AppManager&) {
    // The second notify finds the first still waiting and adds nothing, so two calls give one log
    // entry.
    counter.update(app, [](Counter&, Context<Counter>& cx) {
      cx.notify();
      cx.notify();
    });
    EXPECT_THAT(log, IsEmpty()) << "observers never run inside an update";
  });
  EXPECT_THAT(log, ElementsAre("observer"));
  // The earlier notification has been delivered, so this one is queued again and the log grows to
  // two.
  manager.update_app([&](AppManager&) { app.notify_entity(counter.entity_id()); });
  EXPECT_THAT(log, ElementsAre("observer", "observer"));
}

TEST_F(EffectsTest, ANewRegistrationMissesWhatWasQueuedBeforeIt) {
  Entity<Counter> counter = new_counter(app);
  std::vector<int> received;
  // Declared outside the update, because the listener has to be alive when the flush after the
  // lambda delivers the events.
  std::optional<Subscription> listener;
  manager.update_app([&](AppManager&) {
    // Both events are delivered after the lambda returns, when the listener exists. What counts is
    // the place in the queue: 1 was queued ahead of the registration and is missed, 2 was queued
    // behind it and arrives.
    app.notify_entity_event(counter.entity_id(), Changed{1});
    listener = app.subscribe<Changed>(counter, [&](const Entity<Counter>&, const Changed& event, App&) {
      received.push_back(event.value);
    });
    app.notify_entity_event(counter.entity_id(), Changed{2});
  });
  EXPECT_THAT(received, ElementsAre(2));
}

TEST_F(EffectsTest, EffectsQueuedWhileHandlingRunInTheSameFlush) {
  Entity<Counter> first = new_counter(app);
  Entity<Counter> second = new_counter(app);
  Subscription chain = app.on_notify_entity(first, [&](AppManager& manager) {
    log.push_back("first");
    // Queues a second effect while the first is being handled. One update_app must run both and
    // leave the queue empty.
    manager.app().notify_entity(second.entity_id());
    return true;
  });
  Subscription last = observe(second, "second");
  manager.update_app([&](AppManager&) { app.notify_entity(first.entity_id()); });
  EXPECT_THAT(log, ElementsAre("first", "second"));
  EXPECT_TRUE(app.pending_effects().empty());
}

TEST_F(EffectsTest, NewEntityObserversRunAfterTheStateIsStored) {
  auto observer = zuda::testing::AppPeer::new_entity_observers(app).insert(xstd::TypeId::of<Counter>(), [&](AnyEntity entity,
                                                                                     window::Window*, App& app) {
    const auto counter = *entity.downcast<Counter>();
    counter.update(app, [&](Counter& state, Context<Counter>&) { log.push_back("created " + std::to_string(state.value)); });
  });
  observer.second();
  // The handles returned here are dropped at once, so the queued effects keep the entities alive
  // until the observers have run. The Tracked entity has another type id and adds nothing to the
  // log.
  manager.update_app([&](AppManager&) {
    new_counter(app, 1);
    app.new_entity<Tracked>([](Context<Tracked>&) { return Tracked("other type", {}); });
    new_counter(app, 2);
    EXPECT_THAT(log, IsEmpty());
  });
  EXPECT_THAT(log, ElementsAre("created 1", "created 2"));
  EXPECT_EQ(app.entity_manager().counter().live_count(), 0u) << "the effects' handles went with them";
}

TEST_F(EffectsTest, ReleaseHappensBeforeEveryEffectAndListenersSeeTheState) {
  auto doomed = std::optional(app.new_entity<Tracked>([&](Context<Tracked>&) {
    return Tracked("doomed", [&](const std::string& name) { log.push_back("destroyed " + name); });
  }));
  const EntityId doomed_id = doomed->entity_id();
  Subscription observer = observe(*doomed, "observer");
  // The listener gets the erased state while it is still whole, so it can read the name before the
  // state is destroyed.
  auto release = zuda::testing::AppPeer::release_listeners(app).insert(doomed_id, [&](util::AnyBox& state, AppManager&) {
    log.push_back("released " + state.downcast<Tracked>()->name);
  });
  release.second();
  manager.flush_effects();

  // The notification is first in the queue and logs "observer". The first deferred call drops the
  // last handle, and the release runs before the next effect is taken, so "released" and
  // "destroyed" come ahead of "second defer".
  manager.update_app([&](AppManager&) {
    app.notify_entity(doomed_id);
    app.defer([&](AppManager&) {
      log.push_back("first defer");
      doomed.reset();
    });
    app.defer([&](AppManager&) { log.push_back("second defer"); });
  });
  EXPECT_THAT(log, ElementsAre("observer", "first defer", "released doomed", "destroyed doomed", "second defer"));

  log.clear();
  manager.update_app([&](AppManager&) { app.notify_entity(doomed_id); });
  EXPECT_THAT(log, IsEmpty()) << "the observers of a released entity are discarded";
  EXPECT_EQ(zuda::testing::AppPeer::entity_observers(app).len(), 0u);
}

TEST_F(EffectsTest, ListenersOnlyHearTheirEventType) {
  Entity<Counter> counter = new_counter(app);
  std::vector<std::string> heard;
  Subscription changed = app.on_notify_entity_event<Changed>(counter, [&](const Changed& event, App&) {
    heard.push_back("changed " + std::to_string(event.value));
  });
  Subscription closed =
      app.on_notify_entity_event<Closed>(counter, [&](const Closed&, App&) { heard.push_back("closed"); });
  // Events are delivered in the order they were emitted, across types: Closed comes first although
  // its listener was registered second. Both listeners are still registered afterwards.
  manager.update_app([&](AppManager&) {
    counter.update(app, [](Counter&, Context<Counter>& cx) {
      cx.emit(Closed{});
      cx.emit(Changed{1});
      cx.emit(Changed{2});
    });
  });
  EXPECT_THAT(heard, ElementsAre("closed", "changed 1", "changed 2"));
  EXPECT_THAT(zuda::testing::AppPeer::entity_event_listeners(app).subscriber_ids(counter.entity_id()), ::testing::SizeIs(2));
}

TEST_F(EffectsTest, TypedRegistrationsWriteADebugRecordNamingTheEmitter) {
  // Must exist before the registrations, since these write the records.
  xlog::testing::LogCapture capture;
  Entity<Counter> counter = new_counter(app);
  Subscription first = app.on_notify_entity_event<Changed>(counter, [](const Changed&, App&) {});
  Subscription second = app.on_notify_entity_event<Closed>(counter, [](const Closed&, App&) {});
  const auto records = capture.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].level, xlog::Level::Debug);
  EXPECT_EQ(records[0].target, "zuda::app::app::entity");
  // The length is the one from before the registration is added, so the first record says 0 and
  // the second says 1.
  EXPECT_EQ(records[0].message, "notify_entity_event_callbacks.len=0, notify_name=\"zuda::tests::Counter\"");
  EXPECT_EQ(records[1].message, "notify_entity_event_callbacks.len=1, notify_name=\"zuda::tests::Counter\"");
}

TEST_F(EffectsTest, SubscribersAreCalledWithTheEmitterWhileItIsAlive) {
  auto counter = std::optional(new_counter(app, 7));
  std::vector<int> seen;
  Subscription subscription = app.subscribe<Changed>(*counter, [&](const Entity<Counter>& emitter, const Changed&, App& app) {
    seen.push_back(emitter.read(app).value);
  });
  manager.update_app([&](AppManager&) { app.notify_entity_event(counter->entity_id(), Changed{}); });
  EXPECT_THAT(seen, ElementsAre(7));

  // Once the emitter's last handle is gone (before its release), the
  // callback declines and leaves.
  const EntityId id = counter->entity_id();
  counter.reset();
  // Calls the listener by hand, because a flush would release the entity first and drop the
  // listener with it. The callback finds no live emitter and returns false, so retain removes it
  // and the set is empty.
  zuda::testing::AppPeer::entity_event_listeners(app).retain(id, [&](app::EventListener& listener) {
    return listener.callback(util::AnyBox::make<Changed>(), manager);
  });
  EXPECT_THAT(seen, ElementsAre(7));
  EXPECT_EQ(zuda::testing::AppPeer::entity_event_listeners(app).len(), 0u);
}

TEST_F(EffectsTest, SubscribeStopsOnAnEventOfAnotherType) {
  Entity<Counter> counter = new_counter(app);
  Subscription subscription = app.subscribe<Changed>(counter, [](const Entity<Counter>&, const Changed&, App&) {});
  manager.flush_effects();
  // Hands a Closed straight to a listener made for Changed. Calling through retain leaves out the
  // selection by event type that normal delivery makes.
  EXPECT_DEATH(zuda::testing::AppPeer::entity_event_listeners(app).retain(counter.entity_id(),
                                                   [&](app::EventListener& listener) {
                                                     return listener.callback(util::AnyBox::make<Closed>(), manager);
                                                   }),
               "invalid event type");
}

TEST(EffectsDeathTest, AnExceptionFromAnEffectHandlerStopsNamingTheHandler) {
  // Builds its own AppManager, so the whole run takes place in the child process of the death
  // test.
  const auto run = [] {
    AppManager manager;
    manager.update_app([](AppManager& manager) {
      manager.app().defer([](AppManager&) { throw std::runtime_error("the step failed"); });
    });
  };
  // Points back at the defer call in the lambda above, whose position the message must name.
  // Adding or removing lines between the two means changing the offset.
  const int deferred_at = __LINE__ - 3;
  EXPECT_DEATH(run(), fmt::format("effects_test.cpp:{}.*exception escaped a handler: the step failed", deferred_at));
}

TEST_F(EffectsTest, ARunawayFlushIsReportedOnceWithoutStopping) {
#ifdef NDEBUG
  GTEST_SKIP() << "the check runs in builds with assertions";
#endif
  xlog::testing::LogCapture capture;
  Entity<Counter> a = new_counter(app);
  Entity<Counter> b = new_counter(app);
  // Well above the 100000 effects at which the flush reports, so it has to go on for many more
  // rounds without a second report.
  constexpr int kRounds = 150'000;
  int rounds = 0;
  const auto bounce = [&](const Entity<Counter>& to) {
    return [&, to](AppManager& manager) {
      // Each observer notifies the other entity until the count reaches kRounds. The last call
      // queues nothing, so the flush ends with rounds equal to kRounds.
      if (++rounds < kRounds) manager.app().notify_entity(to.entity_id());
      return true;
    };
  };
  Subscription ab = app.on_notify_entity(a, bounce(b));
  Subscription ba = app.on_notify_entity(b, bounce(a));
  manager.update_app([&](AppManager&) { app.notify_entity(a.entity_id()); });
  EXPECT_EQ(rounds, kRounds);
  const auto errors = capture.messages(xlog::Level::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_THAT(errors[0], ::testing::HasSubstr("more than 100000 effects"));
}

}  // namespace
}  // namespace zuda
