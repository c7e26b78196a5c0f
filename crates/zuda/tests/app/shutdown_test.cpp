/*
 * Checks what quitting and destroying the application do: quit futures are awaited up to a time
 * limit, windows are closed, and stored values are destroyed in a fixed order relative to the
 * platform. Most tests register a callback with on_app_quit() or a window observer, call
 * simulate_quit() and then look at the dispatcher's clock, the captured log and variables the
 * callbacks wrote to. Durations are measured on the test dispatcher's clock, so an hour-long timer
 * costs no real hour. The last test uses no fixture, since it must control who owns the platform.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "app_fixture.h"
#include "xlog/testing/log_capture.h"

namespace zuda::tests {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using window::Window;

TEST(Shutdown, WithoutQuitObserversNothingWaitsAndNothingIsLogged) {
  // Declared before the fixture, so it is destroyed after it and also covers the fixture's own
  // lifetime.
  xlog::testing::LogCapture capture;
  AppFixture f;
  const auto start = f.platform->dispatcher().now();
  f.platform->simulate_quit();
  EXPECT_EQ(f.platform->dispatcher().now(), start);
  EXPECT_THAT(capture.messages(xlog::Level::Error), IsEmpty());
}

TEST(Shutdown, AQuitFutureThatNeverFinishesIsDroppedAfter100Ms) {
  xlog::testing::LogCapture capture;
  AppFixture f;
  bool dropped = false;
  struct DropFlag {
    bool* dropped;
    ~DropFlag() { *dropped = true; }
  };
  Subscription quit = f.update([&](AppManager& manager) {
    return manager.app().on_app_quit([&](AppManager& manager) -> future::Future<void> {
      auto timer = manager.app().background_executor().timer(1h);
      // The coroutine lambda has no captures and gets the timer as a parameter, because parameters
      // are kept in the coroutine's frame. Captures would live in the closure, a temporary that is
      // gone once this statement ends.
      return [](future::Task<void> never, DropFlag) -> future::Future<void> { co_await std::move(never); }(
                 std::move(timer), DropFlag{&dropped});
    });
  });
  const auto start = f.platform->dispatcher().now();
  f.platform->simulate_quit();
  // The clock stops at the limit of 100ms, not at the timer's hour.
  EXPECT_EQ(f.platform->dispatcher().now() - start, 100ms);
  EXPECT_TRUE(dropped);
  EXPECT_THAT(capture.messages(xlog::Level::Error), ElementsAre("timed out waiting on app shutdown"));
  // The quitting flag is cleared again once shutdown is over, and the application can still be
  // updated.
  f.update([](AppManager& manager) { EXPECT_FALSE(manager.app().quitting()); });
}

TEST(Shutdown, WaitsForQuitFuturesThatFinishInTime) {
  xlog::testing::LogCapture capture;
  AppFixture f;
  std::vector<std::string> log;
  std::vector<Subscription> quits;
  // Waited for together, the two futures take 50ms, and one after the other 80ms. Both stay under
  // the 100ms limit, so no timeout is logged.
  for (const auto delay : {30ms, 50ms}) {
    // delay is copied because the callback runs at quit, when the loop variable no longer exists.
    // log is declared outside the loop and may be captured by reference.
    quits.push_back(f.update([&, delay](AppManager& manager) {
      return manager.app().on_app_quit([&, delay](AppManager& manager) -> future::Future<void> {
        auto timer = manager.app().background_executor().timer(delay);
        return [](future::Task<void> timer, std::vector<std::string>* log) -> future::Future<void> {
          co_await std::move(timer);
          log->push_back("done");
        }(std::move(timer), &log);
      });
    }));
  }
  const auto start = f.platform->dispatcher().now();
  f.platform->simulate_quit();
  EXPECT_THAT(log, ElementsAre("done", "done"));
  EXPECT_LE(f.platform->dispatcher().now() - start, 100ms);
  EXPECT_THAT(capture.messages(xlog::Level::Error), IsEmpty());
}

TEST(Shutdown, ClosesEveryWindowWithoutTheClosedObservers) {
  AppFixture f;
  const auto handle = f.open_window("open at quit");
  bool closed = false;
  auto [watcher, observer] = f.update([&](AppManager& manager) {
    auto watcher = new_counter(manager.app());
    auto observer = manager.app().on_window_handle_close(handle, watcher,
                                                         [&](Counter&, Context<Counter>&) { closed = true; });
    // The watcher is handed out with its subscription so that it is still alive at quit. The flag
    // then stays false because of shutdown, not because the watcher had been released.
    return std::pair{watcher, std::move(observer)};
  });
  f.platform->simulate_quit();
  EXPECT_TRUE(f.platform->windows().empty());
  EXPECT_FALSE(closed);
}

TEST(Shutdown, AskingForTheForegroundExecutorWhileWaitingIsLogged) {
  xlog::testing::LogCapture capture;
  AppFixture f;
  Subscription quit = f.update([&](AppManager& manager) {
    return manager.app().on_app_quit([](AppManager& manager) -> future::Future<void> {
      // Runs while shutdown waits.
      return [](AppManager* manager) -> future::Future<void> {
        (void)manager->app().foreground_executor();
        // This makes the lambda a coroutine. Without it the body would run at the call, before
        // shutdown starts waiting.
        co_return;
      }(&manager);
    });
  });
  f.platform->simulate_quit();
  // One request for the executor logs one error, although nothing is spawned on it. Whatever
  // follows the line break is not compared.
  EXPECT_THAT(capture.messages(xlog::Level::Error),
              ElementsAre(HasSubstr("Can't spawn on main thread after on_app_quit\n")));
}

// Says, when it goes, whether the platform was still there.
struct LeansOnPlatform {
  static constexpr std::string_view type_name = "zuda::tests::LeansOnPlatform";
  std::string name;
  // A weak pointer, because a shared one would keep the platform alive and expired() could not
  // become true while this object exists.
  std::weak_ptr<platform::Platform> platform;
  std::function<void(std::string)> report;
  ~LeansOnPlatform() {
    // Calling an empty std::function throws, and an exception leaving a destructor ends the
    // program, so report is tested first.
    if (report) report(name + (platform.expired() ? " after" : " before") + " the platform");
  }
};

// As a global, this holds the entity handle after the update has ended, so the state lives on
// until the application is destroyed.
struct HeldState {
  static constexpr std::string_view type_name = "zuda::tests::HeldState";
  Entity<LeansOnPlatform> state;
};

// Globals and entity states may hold what the platform made (a window, a
// timer, a callback): the application destroys them while the platform lives.
TEST(Shutdown, GlobalsAndEntityStatesGoBeforeThePlatform) {
  // Lives outside the block because the destructors that run at its closing brace still write to
  // it.
  std::vector<std::string> gone;
  {
    auto platform = std::make_shared<zuda::testing::TestPlatform>();
    const std::weak_ptr<platform::Platform> weak = platform;
    const auto report = [&gone](std::string what) { gone.push_back(std::move(what)); };
    // platform is moved in, so no share stays behind in this block. A local share would outlive
    // the cell and make every report say "before", whatever order the application used.
    const std::shared_ptr<app::AppCell> cell =
        AppManager::create(std::make_shared<asset::EmptyAssetManager>(), std::move(platform));
    cell->borrow_mut()->update_app([&](AppManager& manager) {
      App& app = manager.app();
      app.set_global(LeansOnPlatform{"a global", weak, report});
      auto state = app.new_entity<LeansOnPlatform>(
          [&](Context<LeansOnPlatform>&) { return LeansOnPlatform{"a state", weak, report}; });
      app.set_global(HeldState{std::move(state)});
    });
    gone.clear();  // the moved-from values
  }
  // Both must go before the platform, but their order relative to each other is left open.
  EXPECT_THAT(gone, ::testing::UnorderedElementsAre("a global before the platform", "a state before the platform"));
}

}  // namespace
}  // namespace zuda::tests
