/*
 * Tests how work spawned on the runtime delivers, loses or keeps its result for the main thread. A
 * coroutine runs on a worker, its output comes back as a Task of a Result, and the test awaits
 * that either in a main-thread task or by f.wait. Channels step the coroutines and hold them
 * suspended, and a FrameProbe tells when and on which thread a frame was destroyed. Dropping the
 * task, detaching it, replacing the runtime and destroying the app are each tried against such
 * suspended work.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <string_view>

#include "support.h"
#include "xruntime/channel.h"
#include "xruntime/runtime.h"
#include "xruntime/spawn_runtime.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/asset/asset_manager.h"

namespace xruntime::tests {
namespace {

using zuda::App;
using zuda::AppManager;
using zuda::Context;
using zuda::Entity;
using zuda::WeakApp;
using zuda::future::Task;

struct Conversation {
  static constexpr std::string_view type_name = "xruntime::tests::Conversation";
  std::string title;
  bool updated_on_main = false;
};

using AppFixture = testing::LoopApp;

// Writes *ran_on before its result is delivered, so the test may read the string without a lock
// once show_title has received that result.
Future<xstd::Result<std::string>> summarize(std::string text, std::string* ran_on) {
  *ran_on = thread_name();
  co_return "title: " + text;
}

Future<void> show_title(Task<xstd::Result<std::string>> title, Entity<Conversation> conversation, WeakApp app,
                        zuda::platform::LinuxDispatcher* loop) {
  auto result = co_await std::move(title);
  const auto shown = app.update_entity(conversation, [&](Conversation& state, Context<Conversation>& cx) {
    // A failed result becomes the title "failed", so the test's check of the title also catches an
    // error on the runtime.
    state.title = result.value_or("failed");
    state.updated_on_main = loop->dispatcher()->is_main_thread();
    cx.notify();
  });
  EXPECT_TRUE(shown.has_value());
  // Makes f.loop.run() in the test return. It comes last, so the entity has been updated by then.
  loop->stop();
}

TEST(SpawnRuntime, TheResultIsAppliedToAnEntityOnTheMainThroughWeakApp) {
  AppFixture f;
  std::string ran_on;
  const auto conversation = f.update([&](App& app) {
    auto conversation = app.new_entity<Conversation>([](Context<Conversation>&) { return Conversation{}; });
    auto title = spawn_runtime(app, summarize("hello", &ran_on));
    // The lambda is mutable because the task is moved on out of its capture; the entity handle is
    // copied, as the test returns it as well.
    app.spawn([&, title = std::move(title), conversation](WeakApp weak) mutable {
         return show_title(std::move(title), conversation, weak, &f.loop);
       }).detach();
    return conversation;
  });
  f.loop.run();
  EXPECT_EQ(ran_on, "runtime-worker");
  f.update([&](App& app) {
    const Conversation& state = conversation.read(app);
    EXPECT_EQ(state.title, "title: hello");
    EXPECT_TRUE(state.updated_on_main);
  });
}

// Answers each step with the running count, which gives the test a point where that step is known
// to be done. The loop ends when the steps' sender is gone. The probe is unused in the body: it is
// a parameter only so that it lives and dies with the frame.
Future<int> count_steps(Channel<int>::Receiver steps, Channel<int>::Sender acks, [[maybe_unused]] FrameProbe probe,
                        std::atomic<int>* counted) {
  while (const auto step = co_await steps.recv()) acks.send(++*counted);
  co_return counted->load();
}

// Takes a pointer so that the receiver stays with the test and can be waited on again for the next
// ack.
Future<std::optional<int>> next_ack(Channel<int>::Receiver* acks) { co_return co_await acks->recv(); }

TEST(SpawnRuntime, DroppingTheTaskAbortsTheWorkAtItsNextSuspension) {
  AppFixture f;
  auto [step, steps] = Channel<int>::open();
  auto [ack, acks] = Channel<int>::open();
  auto [probe, frame_dropped_on] = FrameProbe::open();
  std::atomic<int> counted = 0;
  auto task = f.update([&](App& app) {
    return spawn_runtime(app, count_steps(std::move(steps), std::move(ack), std::move(probe), &counted));
  });
  for (int i = 1; i <= 2; ++i) {
    step.send(i);
    // Waiting for each ack means both steps have been counted before the task is dropped, so the
    // count checked later is exactly 2.
    EXPECT_EQ(f.wait(next_ack(&acks)), i);
  }

  { auto dropped = std::move(task); }
  // The task is dropped on the test's thread, yet the frame must be destroyed on the worker that
  // runs it.
  EXPECT_EQ(f.wait(receive<std::string>(std::move(frame_dropped_on))), "runtime-worker");
  EXPECT_FALSE(step.send(3));  // nobody counts any more
  EXPECT_EQ(counted.load(), 2);
  // The third step was never counted, and the ack sender went with the frame, so the channel ends
  // without another value.
  EXPECT_EQ(f.wait(next_ack(&acks)), std::nullopt);
}

TEST(SpawnRuntime, DetachedWorkRunsToItsEnd) {
  AppFixture f;
  auto [step, steps] = Channel<int>::open();
  auto [ack, acks] = Channel<int>::open();
  auto [probe, frame_dropped_on] = FrameProbe::open();
  std::atomic<int> counted = 0;
  f.update([&](App& app) {
    spawn_runtime(app, count_steps(std::move(steps), std::move(ack), std::move(probe), &counted)).detach();
  });
  // No ack is awaited here: the steps may still be queued when the sender is dropped below, and
  // they must be received before the loop sees the end of the channel.
  for (int i = 1; i <= 3; ++i) step.send(i);
  { auto last = std::move(step); }
  EXPECT_EQ(f.wait(receive<std::string>(std::move(frame_dropped_on))), "runtime-worker");
  EXPECT_EQ(counted.load(), 3);
}

Future<int> answer(FrameProbe probe) {
  { auto gone = std::move(probe); }  // tells the test the body has run
  co_return 42;
}

TEST(SpawnRuntime, AnOutputThatComesFirstWaitsForItsWaiter) {
  AppFixture f;
  auto [probe, body_ran] = FrameProbe::open();
  auto task = f.update([&](App& app) { return spawn_runtime(app, answer(std::move(probe))); });
  EXPECT_EQ(f.wait(receive<std::string>(std::move(body_ran))), "runtime-worker");
  // The task is first awaited here, after the body has reported, so the output has to be kept for
  // a waiter that comes late.
  EXPECT_EQ(f.wait(await_task(std::move(task))), 42);
}

// Already yields a Result, so its failure reaches the waiter as the task's own error, without a
// second wrapping.
Future<xstd::Result<int>> read_rows(bool fail) {
  if (fail) co_return xstd::fail("no such table: rows");
  co_return 20;
}

TEST(SpawnRuntime, ChainedStepsRunOnTheRuntimeAndAFailureSkipsTheFollowUp) {
  const struct {
    const char* label;
    bool fail;
    xstd::Result<std::string> expected;
    bool follow_up_runs;
  } cases[] = {
      {"first task fails", true, xstd::fail("no such table: rows"), false},
      {"first task succeeds", false, "20 records built on runtime-worker", true},
  };
  for (const auto& c : cases) {
    AppFixture f;
    bool follow_up_ran = false;
    auto records = f.update([&](App& app) {
      // The inner call yields a task, and the outer one awaits it and passes the bare int on. With
      // read_rows giving 20, the follow-up returns "20 records built on runtime-worker"; with a
      // failure it is never called and the error comes through unchanged.
      return spawn_runtime(spawn_runtime(app, read_rows(c.fail)), app,
                           [&follow_up_ran](int rows) -> Future<xstd::Result<std::string>> {
                             follow_up_ran = true;
                             co_return std::to_string(rows) + " records built on " + thread_name();
                           });
    });
    EXPECT_EQ(f.wait(await_task(std::move(records))), c.expected) << c.label;
    // A plain bool is enough although the follow-up sets it on a worker, because the chain's
    // result has been awaited first.
    EXPECT_EQ(follow_up_ran, c.follow_up_runs) << c.label;
  }
}

Future<int> plain_value() { co_return 3; }
Future<void> nothing() { co_return; }

TEST(SpawnRuntime, OutputsThatAreNoResultArriveWrappedInOne) {
  AppFixture f;
  auto [value, done] = f.update([](App& app) { return std::pair{spawn_runtime(app, plain_value()), spawn_runtime(app, nothing())}; });
  // The wrapping leaves room for an error such as kTaskCancelled, which a bare int or void could
  // not carry.
  static_assert(std::is_same_v<decltype(value), Task<xstd::Result<int>>>);
  static_assert(std::is_same_v<decltype(done), Task<xstd::Result<void>>>);
  EXPECT_EQ(f.wait(await_task(std::move(value))), 3);
  EXPECT_TRUE(f.wait(await_task(std::move(done))).has_value());
}

TEST(SpawnRuntime, AHeldHandleHopsAsTheAppDoes) {
  AppFixture f;
  auto [rows, failed] = f.update([](App& app) {
    // The handle is taken from the global once; the spawns that follow need no App.
    const Handle runtime = app.global<Runtime>().handle();
    return std::pair{spawn_runtime(runtime, read_rows(false)), spawn_runtime(runtime, read_rows(true))};
  });
  static_assert(std::is_same_v<decltype(rows), Task<xstd::Result<int>>>);
  EXPECT_EQ(f.wait(await_task(std::move(rows))), 20);
  EXPECT_EQ(f.wait(await_task(std::move(failed))), xstd::Result<int>(xstd::fail("no such table: rows")));
}

TEST(SpawnRuntime, WithoutARuntimeGlobalTheProgramStops) {
  // Everything is built inside the lambda, so it exists only in the death test's child process.
  // The app is put together by hand and never given a Runtime global.
  const auto spawn_without_runtime = [] {
    Loop loop;
    const auto platform = std::make_shared<zuda::testing::TestPlatform>(loop.loop.dispatcher());
    const auto cell = AppManager::create(std::make_shared<zuda::asset::EmptyAssetManager>(), platform);
    cell->borrow_mut()->update_app([](AppManager& manager) { (void)spawn_runtime(manager.app(), plain_value()); });
  };
  // The pattern asks for this file's name, so the message has to point at the caller of
  // spawn_runtime and not at the library.
  EXPECT_DEATH(spawn_without_runtime(), "spawn_runtime_test.cpp:[0-9]+ .*no global of type xruntime::runtime::Runtime exists");
}

// Stays suspended as long as the test holds the sender and sends nothing. If the sender went, the
// result would be -1 instead of a cancellation.
Future<int> wait_for_ever(Channel<int>::Receiver never) { co_return (co_await never.recv()).value_or(-1); }

Future<void> record_and_stop(Task<xstd::Result<int>> pending, std::optional<xstd::Result<int>>* seen,
                             zuda::platform::LinuxDispatcher* loop) {
  seen->emplace(co_await std::move(pending));
  loop->stop();
}

TEST(SpawnRuntime, PendingWorkIsCancelledWhenTheRuntimeIsReplacedOrTheAppGoes) {
  AppFixture f;
  // The keep_open senders are never used, but must live to the end of the test so that only
  // cancellation can end the waits.
  auto [keep_open, never] = Channel<int>::open();
  auto [keep_open_too, never_either] = Channel<int>::open();
  std::optional<xstd::Result<int>> seen_on_main;
  auto blocked_on = f.update([&](App& app) {
    auto watched = spawn_runtime(app, wait_for_ever(std::move(never)));
    app.spawn([&, watched = std::move(watched)](WeakApp) mutable {
         return record_and_stop(std::move(watched), &seen_on_main, &f.loop);
       }).detach();
    // This task has no waiter when its runtime goes; it is awaited only further down, where the
    // cancellation must still be found.
    return spawn_runtime(app, wait_for_ever(std::move(never_either)));
  });

  f.update([](App& app) { init(app); });  // a new runtime; the old one shuts down
  f.loop.run();
  ASSERT_TRUE(seen_on_main.has_value());
  ASSERT_FALSE(seen_on_main->has_value());
  EXPECT_EQ(seen_on_main->error().message(), kTaskCancelled);

  const auto result = f.wait(await_task(std::move(blocked_on)));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), kTaskCancelled);

  // The application, and the runtime global with it, goes while work is pending.
  auto [keep_open_last, never_last] = Channel<int>::open();
  auto last = f.update([&](App& app) { return spawn_runtime(app, wait_for_ever(std::move(never_last))); });
  // The loop belongs to the fixture and not to the app, so f.wait can still drive it after the app
  // is gone.
  f.cell.reset();
  const auto last_result = f.wait(await_task(std::move(last)));
  ASSERT_FALSE(last_result.has_value());
  EXPECT_EQ(last_result.error().message(), kTaskCancelled);
}

}  // namespace
}  // namespace xruntime::tests
