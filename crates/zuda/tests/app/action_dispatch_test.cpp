/*
 * Checks the route of an action through the application, and then key bindings and menus. The test
 * platform sends a menu action; listeners added on the App get it in a capture pass and then in a
 * bubble pass, and the active window gets it when the App has no listener for its type. The
 * fixture's listeners write to one log, so the order of calls can be compared as text. The key
 * binding tests look at the App from inside an update, before its queued effects are flushed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "zuda/keymap/keymap.h"
#include "zuda/testing/app_peer.h"

namespace dispatch_test_actions {
// The first argument becomes the prefix of the action names: About{}.name() reads
// "dispatch_test::About".
ZUDA_ACTIONS(dispatch_test, About, Quit, Copy)
}

namespace zuda::tests {
namespace {

using dispatch::DispatchPhase;
using dispatch_test_actions::About;
using dispatch_test_actions::Copy;
using dispatch_test_actions::Quit;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using windowing::AnyWindowHandle;
using window::Window;

const char* phase_name(DispatchPhase phase) { return phase == DispatchPhase::Capture ? "capture" : "bubble"; }

struct DispatchFixture : AppFixture {
  // The listeners keep `this` and write here, so the fixture must stay in place for as long as
  // actions are dispatched.
  std::vector<std::string> log;

  // A listener in both phases that logs "<name> <phase>".
  void listen(xstd::TypeId type, std::string name, bool stop_in_capture = false) {
    update([&](AppManager& manager) {
      manager.app().add_global_action_listener(type,
          [this, name, stop_in_capture](const action::Action&, DispatchPhase phase, App& app) {
            log.push_back(name + " " + phase_name(phase));
            if (stop_in_capture && phase == DispatchPhase::Capture) app.stop_propagation();
          });
    });
  }

  // An active window whose root handles `type`.
  AnyWindowHandle active_window_handling(xstd::TypeId type) {
    const AnyWindowHandle handle = open_frame_window([this, type](Window& window, App&) {
      // Runs at each draw, so the handler is registered anew for each frame.
      window.on_action(type, [this](const action::Action& action, DispatchPhase phase, Window&, App&) {
        log.push_back(std::string("window ") + phase_name(phase) + " " + std::string(action.name()));
      });
    });
    platform->set_active_window(handle);
    return handle;
  }
};

TEST(ActionDispatch, CaptureRunsInOrderAndBubbleInReverse) {
  DispatchFixture f;
  f.listen(xstd::TypeId::of<About>(), "A");
  f.listen(xstd::TypeId::of<About>(), "B");
  f.platform->simulate_app_menu_action(About{});
  // The bubble pass walks the same list backwards, so the listener added first is called last.
  EXPECT_THAT(f.log, ElementsAre("A capture", "B capture", "B bubble", "A bubble"));
}

TEST(ActionDispatch, StoppingInCapturePreventsTheBubblePass) {
  DispatchFixture f;
  f.listen(xstd::TypeId::of<About>(), "A", /*stop_in_capture=*/true);
  f.listen(xstd::TypeId::of<About>(), "B");
  bool on_action_ran = false;
  f.update([&](AppManager& manager) {
    // on_action listens in the bubble pass, so this flag shows that such handlers are skipped as
    // well.
    manager.app().on_action<About>([&](const About&, App&) { on_action_ran = true; });
  });
  f.platform->simulate_app_menu_action(About{});
  EXPECT_THAT(f.log, ElementsAre("A capture"));
  EXPECT_FALSE(on_action_ran);
}

TEST(ActionDispatch, OnActionListensInTheBubblePassToItsOwnType) {
  DispatchFixture f;
  std::vector<std::string> handled;
  f.update([&](AppManager& manager) {
    manager.app().on_action<About>([&](const About& about, App&) { handled.emplace_back(about.name()); });
  });
  // Called directly with another type or the capture phase, the wrapper does nothing.
  f.update([&](AppManager& manager) {
    // The list for About holds just the wrapper that on_action added, so front() is that wrapper.
    // Calling it directly goes around the dispatcher, which picks listeners by type and would not
    // hand it a Quit.
    auto& listener = zuda::testing::AppPeer::global_action_listeners(manager.app())[xstd::TypeId::of<About>()].front();
    listener(About{}, DispatchPhase::Capture, manager.app());
    listener(Quit{}, DispatchPhase::Bubble, manager.app());
  });
  EXPECT_THAT(handled, IsEmpty());
  f.platform->simulate_app_menu_action(About{});
  f.platform->simulate_app_menu_action(Quit{});
  EXPECT_THAT(handled, ElementsAre("dispatch_test::About"));
}

TEST(ActionDispatch, AnActionWithApplicationListenersNeverReachesTheWindow) {
  DispatchFixture f;
  f.active_window_handling(xstd::TypeId::of<About>());
  // Set active after the first window, so Copy goes to this one below.
  f.active_window_handling(xstd::TypeId::of<Copy>());
  f.listen(xstd::TypeId::of<About>(), "A");
  f.platform->simulate_app_menu_action(About{});
  EXPECT_THAT(f.log, ElementsAre("A capture", "A bubble"));

  f.log.clear();
  f.platform->simulate_app_menu_action(Copy{});
  // There is no application listener for Copy, so both passes run in the window.
  EXPECT_THAT(f.log, ElementsAre("window capture dispatch_test::Copy", "window bubble dispatch_test::Copy"));
}

TEST(ActionDispatch, WithoutListenersOrActiveWindowNothingHappens) {
  DispatchFixture f;
  f.open_window("inactive");
  f.platform->simulate_app_menu_action(Copy{});
  EXPECT_THAT(f.log, IsEmpty());
}

TEST(ActionDispatch, AListenerAddedDuringAPassJoinsAfterThatPass) {
  DispatchFixture f;
  bool added = false;
  f.update([&](AppManager& manager) {
    manager.app().add_global_action_listener(xstd::TypeId::of<About>(),
        [&](const action::Action&, DispatchPhase phase, App& app) {
          f.log.push_back(std::string("first ") + phase_name(phase));
          // The first call gets false and goes on to add the listener; later calls get true and
          // return. One listener is added however many passes run.
          if (std::exchange(added, true)) return;
          app.add_global_action_listener(xstd::TypeId::of<About>(),
              [&](const action::Action&, DispatchPhase phase, App&) {
                f.log.push_back(std::string("added ") + phase_name(phase));
              });
        });
  });
  f.platform->simulate_app_menu_action(About{});
  // Added during the capture pass, the new listener misses that pass but is in the list for the
  // bubble pass, where the reverse order puts it ahead of the first.
  EXPECT_THAT(f.log, ElementsAre("first capture", "added bubble", "first bubble"));
  f.log.clear();
  f.platform->simulate_app_menu_action(About{});
  EXPECT_THAT(f.log, ElementsAre("first capture", "added capture", "added bubble", "first bubble"));
}

TEST(ActionAvailable, TheActiveWindowOrAnApplicationListener) {
  DispatchFixture f;
  EXPECT_FALSE(f.platform->simulate_validate_app_menu_command(Copy{})) << "no window, no listener";
  f.active_window_handling(xstd::TypeId::of<Copy>());
  EXPECT_TRUE(f.platform->simulate_validate_app_menu_command(Copy{}));
  EXPECT_FALSE(f.platform->simulate_validate_app_menu_command(About{}));
  // The active window does not handle About, so from here on the application listener alone makes
  // the command available.
  f.update([](AppManager& manager) { manager.app().on_action<About>([](const About&, App&) {}); });
  EXPECT_TRUE(f.platform->simulate_validate_app_menu_command(About{}));

  // An active window that is gone counts as none.
  f.platform->set_active_window(AnyWindowHandle{{7, 1}, xstd::TypeId::of<RootView>()});
  // The handle set above names no open window, so Copy loses the window that handled it, while the
  // listener for About needs no window.
  EXPECT_FALSE(f.platform->simulate_validate_app_menu_command(Copy{}));
  EXPECT_TRUE(f.platform->simulate_validate_app_menu_command(About{}));
}

TEST(KeyBindings, AddKeyBindingsQueuesExactlyOneRefresh) {
  AppFixture f;
  f.update([](AppManager& manager) {
    App& app = manager.app();
    // Reads the queue from inside the update. Once the update returns, the effects are flushed and
    // there is nothing left to count.
    const auto refreshes = [&] {
      return std::ranges::count_if(app.pending_effects(), [](const app::Effect& effect) {
        return std::holds_alternative<app::Effect::Refresh>(effect.variant);
      });
    };
    const std::uint64_t version = app.keymap()->borrow()->version();
    // Even an empty list raises the version by one and queues a refresh.
    app.add_key_bindings({});
    EXPECT_EQ(app.keymap()->borrow()->version(), version + 1);
    EXPECT_EQ(refreshes(), 1);
    app.add_key_bindings({keymap::KeyBinding("ctrl-c", Copy{}), keymap::KeyBinding("ctrl-q", Quit{})});
    EXPECT_EQ(refreshes(), 2) << "a queued refresh does not absorb the next";
    EXPECT_EQ(app.keymap()->borrow()->bindings().size(), 2u);
  });
}

TEST(KeyBindings, AddingBindingsWhileTheKeymapIsBorrowedStops) {
  AppFixture f;
  EXPECT_DEATH(f.update([](AppManager& manager) {
    App& app = manager.app();
    // Held in a local so that the borrow lasts over the next call, which has to change the keymap.
    // EXPECT_DEATH runs this in a child process, so the stop does not end the test run.
    const auto held = app.keymap()->borrow();
    app.add_key_bindings({});
  }),
               "already borrowed");
}

TEST(Menus, SetMenusHandsTheOwnedMenusToThePlatform) {
  AppFixture f;
  f.update([](AppManager& manager) {
    manager.app().add_key_bindings({keymap::KeyBinding("ctrl-c", Copy{})});
    manager.set_menus({menu::Menu{"Edit", {menu::MenuItem::action("Copy", Copy{}, menu::OsAction::Copy)}}});
  });
  const auto menus = f.platform->get_menus();
  // Ends the test here if there are no menus, since the lines below access the optional and its
  // first entry.
  ASSERT_TRUE(menus.has_value());
  ASSERT_EQ(menus->size(), 1u);
  EXPECT_EQ((*menus)[0].name, "Edit");
  EXPECT_TRUE((*menus)[0].name.is_shared());
}

}  // namespace
}  // namespace zuda::tests
