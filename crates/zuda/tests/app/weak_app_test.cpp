/*
 * Covers reaching an App from outside through WeakApp, and the jobs started with spawn(). Tests
 * carry a weak handle or a task out of update(), use it when the application is no longer
 * borrowed, drive the dispatcher and then check the task's result or the entity. Jobs return to
 * the application through update_entity(), which reports an error once the cell is gone. Entering
 * the application while it is already borrowed stops the program, so a weak handle must not be
 * used to enter it from inside an update.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app_fixture.h"
#include "test_states.h"
#include "xlog/testing/log_capture.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/testing/app_peer.h"
#include "zuda/asset/asset_manager.h"
#include "zuda/testing/test_dispatcher.h"
#include "zuda/testing/test_platform.h"

namespace zuda {
namespace {

using namespace std::chrono_literals;
using future::Future;
using tests::Counter;
using tests::new_counter;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using zuda::testing::TestDispatcher;

// Stored as a global by one test. The released and nested cases ask for it without setting it,
// since they fail before any lookup.
struct Theme {
  std::string name;
};

// The application over its deterministic dispatcher. The test body enters it
// through update(), as platform events do, so jobs find it unborrowed; here
// the closure takes the App.
struct Fixture : tests::AppFixture {
  // A reference into the platform owned by the base class, which is constructed before this member
  // is initialized.
  TestDispatcher& dispatcher = platform->dispatcher();

  template <typename F>
  decltype(auto) update(F&& f) {
    // The base is named explicitly because this update() hides the inherited one, and an
    // unqualified call would come back here. decltype(auto) passes the closure's return type on
    // unchanged, references included.
    return AppFixture::update([&](AppManager& manager) -> decltype(auto) { return f(manager.app()); });
  }
};

TEST(WeakApp, EveryOperationReportsAReleasedAppAndRunsNothing) {
  Fixture f;
  const WeakApp weak = f.update([](App& app) { return app.downgrade(); });
  const Entity<Counter> counter = f.update([](App& app) { return new_counter(app, 1); });
  // Drops the application while weak and counter still exist: neither the weak handle nor the
  // entity handle keeps it alive.
  f.cell.reset();

  bool ran = false;
  // Generic because the operations return results with different value types. A failed ASSERT
  // leaves only this lambda, not the whole test.
  const auto expect_released = [](const auto& result) {
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), "app was released");
  };
  expect_released(weak.update([&](AppManager&) { ran = true; }));
  expect_released(weak.update_entity(counter, [&](Counter&, Context<Counter>&) { ran = true; }));
  expect_released(weak.read_entity(counter, [&](const Counter&, Context<Counter>&) {
    ran = true;
    return 1;
  }));
  expect_released(weak.global<Theme>());
  expect_released(WeakApp().update([&](AppManager&) { ran = true; }));  // never attached
  EXPECT_FALSE(ran);
  // The background executor can still be had after the release, so a job can finish its wait and
  // learn of the release at its next update.
  EXPECT_NE(weak.background_executor().dispatcher(), nullptr);
}

TEST(WeakApp, ReadEntityDoesNotFlushAndUpdateEntityDoes) {
  Fixture f;
  int notified = 0;
  auto [weak, counter, subscription] = f.update([&](App& app) {
    auto counter = new_counter(app);
    auto subscription = app.on_notify_entity(counter, [&](AppManager&) {
      ++notified;
      // Returning true keeps the observer registered, so a second delivery would be counted too.
      return true;
    });
    return std::tuple{app.downgrade(), counter, std::move(subscription)};
  });

  const auto read = weak.read_entity(counter, [](const Counter& state, Context<Counter>& cx) {
    // The notification is queued but not delivered by the read, so notified is still 0 below.
    cx.notify();
    return state.value;
  });
  EXPECT_EQ(read, 0);
  EXPECT_EQ(notified, 0);

  const auto updated = weak.update_entity(counter, [](Counter& state, Context<Counter>& cx) {
    state.value = 5;
    cx.notify();
    return state.value;
  });
  EXPECT_EQ(updated, 5);
  EXPECT_EQ(notified, 1);  // both notifications coalesced, delivered before returning
}

TEST(WeakApp, UpdateAndGlobalFlushAndReturnTheirResult) {
  Fixture f;
  const WeakApp weak = f.update([](App& app) {
    app.set_global(Theme{"light"});
    return app.downgrade();
  });
  // The lambda's plain return type makes a copy of the name, so nothing refers into the
  // application after it has been left.
  EXPECT_EQ(weak.update([](AppManager& manager) { return manager.app().global<Theme>().name; }), "light");
  const auto theme = weak.global<Theme>();
  ASSERT_TRUE(theme.has_value());
  EXPECT_EQ(theme->name, "light");
}

TEST(WeakApp, EnteringTheAppFromInsideAnUpdateStops) {
  Fixture f;
  const WeakApp weak = f.update([](App& app) { return app.downgrade(); });
  // The outer update still holds the borrow when the inner one asks for it. The line below shows
  // that merely reading a global from inside an update stops the program as well.
  EXPECT_DEATH((void)weak.update([&](AppManager&) { (void)weak.update([](AppManager&) {}); }), "already borrowed");
  EXPECT_DEATH(f.update([&](App&) { (void)weak.global<Theme>(); }), "already borrowed");
}

// The handles are taken by value because they must live in the coroutine's frame across the wait.
// The result is the new value, or -1 if the update failed.
Future<int> add_after_a_timer(WeakApp app, Entity<Counter> counter, int amount) {
  co_await app.background_executor().timer(10ms);
  const auto updated = app.update_entity(counter, [&](Counter& state, Context<Counter>&) {
    // Capturing amount by reference is fine here: update_entity() runs the closure before it
    // returns, while the coroutine's frame exists.
    state.value += amount;
    return state.value;
  });
  co_return updated.value_or(-1);
}

TEST(AppSpawn, TheJobComesBackThroughItsWeakApp) {
  Fixture f;
  bool called = false;
  auto [task, counter] = f.update([&](App& app) {
    auto counter = new_counter(app, 1);
    auto task = app.spawn([&called, counter](WeakApp app) {
      called = true;
      return add_after_a_timer(app, counter, 41);
    });
    EXPECT_FALSE(called);  // never inside spawn
    return std::pair{std::move(task), counter};
  });
  f.dispatcher.run_until_parked();
  EXPECT_TRUE(called);
  f.dispatcher.advance_clock(10ms);
  // The counter starts at 1 and the job adds 41 once its 10ms have passed.
  EXPECT_EQ(task.poll(future::Waker::noop()), 42);
}

TEST(AppSpawn, AJobWhoseAppIsGoneGetsAppWasReleased) {
  Fixture f;
  auto [task, counter] = f.update([](App& app) {
    auto counter = new_counter(app);
    return std::pair{app.spawn([counter](WeakApp app) { return add_after_a_timer(app, counter, 1); }), counter};
  });
  f.dispatcher.run_until_parked();
  // The job is already waiting on its timer when the application goes. The timer still fires,
  // update_entity() fails, and the job returns its fallback of -1.
  f.cell.reset();
  f.dispatcher.advance_clock(10ms);
  EXPECT_EQ(task.poll(future::Waker::noop()), -1);
}

TEST(AppSpawn, SpawningWhileQuittingLogsAndStillSpawns) {
  xlog::testing::LogCapture capture;
  Fixture f;
  bool ran = false;
  std::uint32_t line = 0;
  f.update([&](App& app) {
    // Sets the flag directly, so the spawn sees a quitting application without a real shutdown
    // taking place.
    zuda::testing::AppPeer::set_quitting(app, true);
    // Holds the line on which spawn() is called, which the log record must report. The call has to
    // stay directly below this statement, or the comparison at the end of the test fails.
    line = __LINE__ + 1;
    app.spawn([&ran](WeakApp) -> Future<void> {
         ran = true;
         co_return;
       }).detach();
    // Cleared within the same update, so the flush and the job run in an application that is not
    // quitting.
    zuda::testing::AppPeer::set_quitting(app, false);
  });
  f.dispatcher.run_until_parked();
  EXPECT_TRUE(ran);
  const auto records = capture.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, xlog::Level::Error);
  EXPECT_EQ(records[0].target, "zuda::app::app::futures");
  EXPECT_THAT(records[0].message, StartsWith("Can't spawn on main thread after on_app_quit\n"));
  EXPECT_EQ(records[0].line, line);
}

Future<void> add_later(WeakApp app, Entity<Counter> counter) {
  co_await app.background_executor().timer(5ms);
  (void)app.update_entity(counter, [](Counter& state, Context<Counter>&) { ++state.value; });
}

TEST(AppSpawn, AnInnerCoroutineDetachedWithTheSpawnsWeakAppRunsAfterItsSpawnerReturned) {
  Fixture f;
  auto [counter, spawner] = f.update([](App& app) {
    auto counter = new_counter(app);
    auto spawner = app.spawn([counter](WeakApp app) -> Future<void> {
      // The inner job keeps its own copy of the handle: this closure and its
      // job are gone long before it runs.
      app.foreground_executor().spawn(add_later(app, counter)).detach();
      co_return;
    });
    return std::pair{counter, std::move(spawner)};
  });
  f.dispatcher.run_until_parked();
  // The spawner is finished although its inner job still has 5ms to wait: detaching means it does
  // not wait for that job.
  EXPECT_TRUE(spawner.poll(future::Waker::noop()).has_value()) << "the spawner has returned";
  f.dispatcher.advance_clock(5ms);
  EXPECT_EQ(f.update([&](App& app) { return counter.read(app).value; }), 1);
}

// Both handles are weak, so a waiting job keeps neither the entity nor the application alive.
Future<void> bump(WeakEntity<Counter> entity, WeakApp app) {
  co_await app.background_executor().timer(1ms);
  // Upgraded only after the wait, since the entity may have been released meanwhile. In that case
  // the job ends without doing anything.
  if (auto alive = entity.upgrade()) {
    (void)app.update_entity(*alive, [](Counter& state, Context<Counter>& cx) {
      ++state.value;
      cx.notify();
    });
  }
}

TEST(ContextSpawn, TheJobGetsAWeakHandleOfItsEntity) {
  Fixture f;
  auto [counter, task] = f.update([](App& app) {
    auto counter = new_counter(app);
    auto task = counter.update(app, [](Counter&, Context<Counter>& cx) {
      return cx.spawn([](WeakEntity<Counter> self, WeakApp app) { return bump(self, app); });
    });
    // The strong handle leaves the update together with the task, so the entity still exists when
    // the job tries to upgrade its weak one.
    return std::pair{counter, std::move(task)};
  });
  f.dispatcher.advance_clock(1ms);
  EXPECT_EQ(f.update([&](App& app) { return counter.read(app).value; }), 1);
}

TEST(AppSpawn, DetachAndLogErrTakesTheApp) {
  xlog::testing::LogCapture capture;
  Fixture f;
  f.update([](App& app) {
    // The job fails with no one polling it for a result, so the error's message shows up only in
    // the log.
    app.spawn([](WeakApp) -> Future<xstd::Result<int>> { co_return xstd::fail("no file chosen"); })
        .detach_and_log_err(app);
  });
  f.dispatcher.run_until_parked();
  EXPECT_THAT(capture.messages(xlog::Level::Error), ElementsAre("no file chosen"));
}

TEST(AppManager, CreatingItOffTheMainThreadStops) {
  auto platform = std::make_shared<zuda::testing::TestPlatform>();
  // The thread is created inside the tested statement, so it starts in the process that is
  // expected to die. join() matters too: destroying a thread that is still joinable ends the
  // process by itself, without the expected message.
  EXPECT_DEATH(std::thread([&] {
                 (void)AppManager::create(std::make_shared<asset::EmptyAssetManager>(), platform);
               }).join(),
               "app should run on main thread");
}

}  // namespace
}  // namespace zuda
