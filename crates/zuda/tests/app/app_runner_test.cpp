/*
 * Checks how an application is set up and started, and how platform events enter it. Creating the
 * manager registers the platform handlers; a runner also installs the logger of the process and
 * runs a start-up function with the manager borrowed. What that function queues waits until the
 * dispatcher next runs. Cases that must stop the program are death tests, so that the stop happens
 * in a child process.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "xlog/line_logger.h"
#include "xlog/testing/fresh_process.h"
#include "xlog/testing/log_capture.h"
#include "zuda/app/app_runner.h"
#include "zuda/app/system_window_tab_controller.h"

namespace runner_test_actions {
ZUDA_ACTIONS(runner_test, Comment)
}

namespace zuda::tests {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using windowing::AnyWindowHandle;
using window::Window;

TEST(AppManager, RegistersThePlatformHandlersInOrder) {
  AppFixture f;
  // The fixture registers these while it creates the manager, before any update. The list is
  // compared in order, so a registration that moves fails the test too.
  EXPECT_THAT(f.platform->handler_registrations(),
              ElementsAre("on_will_open_app_menu", "on_validate_app_menu_command", "on_app_menu_action",
                          "on_keyboard_layout_change", "on_quit"));
  f.update([](AppManager& manager) {
    const auto& tabs = manager.app().global<app::SystemWindowTabController>();
    EXPECT_TRUE(tabs.groups().empty());
    EXPECT_EQ(tabs.tab_bar_visible(), std::nullopt);
  });
}

// A process has one logger, and the runner installs it: each runner below is
// the first of a process of its own.
TEST(AppRunner, InstallsTheLoggerOnce) {
  EXPECT_IN_FRESH_PROCESS({
    const app::AppRunner runner(std::make_shared<zuda::testing::TestPlatform>());
    EXPECT_TRUE(xlog::line_logger_start().has_value());
  });
  // Both runners are made in the same child process: the first takes the logger, and the second
  // finds it taken and stops.
  EXPECT_DEATH(
      {
        const auto platform = std::make_shared<zuda::testing::TestPlatform>();
        const app::AppRunner first(platform);
        const app::AppRunner second(platform);
      },
      "a logger is already installed");
}

TEST(AppRunner, AnotherLoggerStopsTheRunner) {
  // The capture already holds the logger of this process, so even the first runner cannot install
  // its own.
  xlog::testing::LogCapture capture;
  EXPECT_DEATH(app::AppRunner{std::make_shared<zuda::testing::TestPlatform>()},
               "a logger is already installed");
}

TEST(AppRunner, WhatStartUpQueuesWaitsForTheNextEntry) {
  EXPECT_IN_FRESH_PROCESS({
    const auto platform = std::make_shared<zuda::testing::TestPlatform>();
    const app::AppRunner runner(platform);
    int notified = 0;
    std::optional<Entity<Counter>> counter;
    std::optional<Subscription> observer;
    runner.run([&](AppManager& manager) {
      App& app = manager.app();
      // The counter and its observer are kept outside the start-up function, as both are still
      // needed when the queued notification is delivered after run() has returned.
      counter = new_counter(app);
      observer = app.on_notify_entity(*counter, [&](AppManager&) {
        ++notified;
        return true;
      });
      app.notify_entity(counter->entity_id());
      // App::new_window queues the opening, while the manager's new_window below opens at once:
      // hence one window after run() and two after the wake-up.
      app.new_window(root_window("queued"));
      // The main window opens directly.
      ASSERT_TRUE(manager.new_window(root_window("main")).has_value());
    });
    EXPECT_TRUE(platform->launched());
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(platform->windows().size(), 1u);

    platform->dispatcher().run_until_parked();  // the wake-up
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(platform->windows().size(), 2u);
  });
}

TEST(AppRunner, StartUpRunsWithTheManagerBorrowed) {
  // The start-up function runs while the manager is borrowed, so entering again through the
  // downgraded handle borrows the same cell a second time and stops.
  EXPECT_DEATH(
      {
        const app::AppRunner runner(std::make_shared<zuda::testing::TestPlatform>());
        runner.run([](AppManager& manager) { (void)manager.app().downgrade().update([](AppManager&) {}); });
      },
      "already borrowed");
}

TEST(PlatformHandlers, OpeningTheMenuDropsAHalfTypedKeySequence) {
  AppFixture f;
  int comments = 0;
  f.update([](AppManager& manager) {
    // The binding takes two keystrokes, so ctrl-k alone has to be kept as pending input.
    manager.app().add_key_bindings({keymap::KeyBinding("ctrl-k ctrl-c", runner_test_actions::Comment{})});
  });
  const AnyWindowHandle handle = f.open_frame_window([&](Window& window, App&) {
    window.on_action(xstd::TypeId::of<runner_test_actions::Comment>(),
                     [&](const action::Action&, dispatch::DispatchPhase phase, Window&, App&) {
                       // The handler is called in both phases; counting one of them makes a
                       // completed binding count once.
                       if (phase == dispatch::DispatchPhase::Bubble) ++comments;
                     });
  });
  const auto pending = [&] {
    return *f.update_window(handle, [](Window& window, App&) { return window.pending_input().has_value(); });
  };

  f.type(handle, "ctrl-k");
  EXPECT_TRUE(pending());
  f.platform->simulate_will_open_app_menu();
  EXPECT_FALSE(pending());
  // With ctrl-k dropped, this keystroke starts a new sequence, which matches no binding.
  f.type(handle, "ctrl-c");
  EXPECT_EQ(comments, 0);

  f.type(handle, "ctrl-k");
  f.type(handle, "ctrl-c");
  EXPECT_EQ(comments, 1) << "without the menu in between, the binding completes";
}

TEST(PlatformHandlers, KeyboardLayoutChangesReachTheObservers) {
  AppFixture f;
  std::vector<std::string> seen;
  // Both subscriptions are held to the end of the test, so the second observer leaves because of
  // its return value and not because its subscription was dropped.
  auto [staying, leaving] = f.update([&](AppManager& manager) {
    App& app = manager.app();
    EXPECT_EQ(app.keyboard_layout().id(), "us");
    return std::pair{app.on_keyboard_layout_change([&](App& app) {
                       seen.push_back("staying " + app.keyboard_layout().id());
                       return true;
                     }),
                     app.on_keyboard_layout_change([&](App& app) {
                       seen.push_back("leaving " + app.keyboard_layout().id());
                       return false;
                     })};
  });
  f.platform->simulate_keyboard_layout_change("de");
  f.platform->simulate_keyboard_layout_change("fr");
  // The second observer returned false on "de" and was removed after that call, so "fr" reaches
  // the first alone.
  EXPECT_THAT(seen, ElementsAre("staying de", "leaving de", "staying fr"));
}

TEST(PlatformHandlers, AHandlerEnteringABorrowedAppStops) {
  AppFixture f;
  // update() holds the mutable borrow of the cell while its function runs. The menu handler has to
  // enter the same cell, and stops there.
  EXPECT_DEATH(f.update([&](AppManager&) { f.platform->simulate_will_open_app_menu(); }), "already borrowed");
}

}  // namespace
}  // namespace zuda::tests
