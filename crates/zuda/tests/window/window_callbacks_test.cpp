/*
 * Drives windows from the native side and checks what reaches the window and the application. A
 * test window stands in for the native one: its simulate calls fire the callbacks the window
 * registered on opening, and its records show what was presented or requested. Opening draws a
 * first frame without presenting it; a frame request then runs the callbacks waiting for it, draws
 * if the window is dirty and presents if there is reason to. Some changes travel through the
 * dispatcher, so tests run it until it is parked before they look.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "../app/app_fixture.h"
#include "pixel_bounds.h"
#include "xlog/testing/fresh_process.h"
#include "xlog/testing/log_capture.h"
#include "zuda/app/drag.h"
#include "zuda/app/system_window_tab_controller.h"

namespace zuda::tests {
namespace {

using ::testing::ElementsAre;
using geometry::px;
using windowing::AnyWindowHandle;
using window::Window;
using windowing::WindowBounds;

using namespace std::chrono_literals;

struct CallbackFixture : AppFixture {
  // The result is dereferenced unchecked, so a builder passed here has to open.
  AnyWindowHandle open(window::WindowBuilder builder) {
    return update([&](AppManager& manager) { return *manager.new_window(std::move(builder)); });
  }
  AnyWindowHandle open_default() {
    return open(window::window_builder([](Window&, App&) { return RootView{}; }));
  }
  zuda::testing::TestWindow& native(AnyWindowHandle handle) { return *platform->window(handle); }
  // The count is kept by the RootView at the root, so this works for windows with that root; tests
  // that use a FrameView count their draws themselves.
  int renders(AnyWindowHandle handle) {
    return *update_window(handle, [](Window& window, App& app) {
      return window.root_view()->entity().downcast<RootView>()->read(app).renders;
    });
  }
  // Marks the window dirty from outside a draw, so that the next frame request has something to
  // draw.
  void refresh(AnyWindowHandle handle) {
    update_window(handle, [](Window& window, App&) { window.refresh(); }).value();
  }
};

TEST(WindowCreation, ADefaultBuilderOpensAtTheOriginFocusedAndVisible) {
  CallbackFixture f;
  const AnyWindowHandle handle = f.open_default();
  zuda::testing::TestWindow& native = f.native(handle);
  // The builder sets no bounds, and the window falls back to 1024 by 768 at the origin.
  EXPECT_EQ(native.params().bounds, bounds(0, 0, 1024, 768));
  EXPECT_TRUE(native.params().is_focused);
  EXPECT_TRUE(native.params().is_visible);
  EXPECT_TRUE(native.is_active());
  // No decorations were asked for in the builder, and the platform is then asked for the server's.
  EXPECT_EQ(native.requested_decorations(), windowing::WindowDecorations::Server);
  EXPECT_EQ(native.background_appearance(), windowing::WindowBackgroundAppearance::Opaque);
  EXPECT_FALSE(native.is_maximized());
  EXPECT_FALSE(native.is_fullscreen());
  // ElementsAre compares the whole list in order, so a callback added to the window must be added
  // here at the place where it is registered.
  EXPECT_THAT(native.callback_registrations(),
              ElementsAre("on_close", "on_request_frame", "on_resize", "on_moved", "on_appearance_changed",
                          "on_active_status_change", "on_input", "on_hit_test_window_control",
                          "on_move_tab_to_new_window", "on_merge_all_windows", "on_select_next_tab",
                          "on_select_previous_tab", "on_toggle_tab_bar"));
  f.update_window(handle, [](Window& window, App&) {
     EXPECT_EQ(window.display_id(), display::DisplayId{1});
     EXPECT_EQ(window.viewport_size(), (geometry::Size<geometry::Pixels>{px(1024), px(768)}));
     EXPECT_EQ(window.root_rem_size(), px(16));
     EXPECT_TRUE(window.needs_present()) << "drawn while opening, not yet presented";
   }).value();
}

TEST(WindowCreation, TheBoundsKindIsAppliedAfterOpening) {
  CallbackFixture f;
  // Client decorations and a transparent background differ from the defaults, so the checks below
  // show that they came from this builder.
  const auto open = [&](WindowBounds placement) {
    window::WindowBuilder builder = window::window_builder([](Window&, App&) { return RootView{}; })
                                        .set_window_bounds(placement);
    builder.window_decorations = windowing::WindowDecorations::Client;
    builder.window_background = windowing::WindowBackgroundAppearance::Transparent;
    return f.open(std::move(builder));
  };
  const AnyWindowHandle maximized = open(WindowBounds::maximized(bounds(0, 25, 1440, 875)));
  f.platform->dispatcher().run_until_parked();  // the zoom reaches the native side after the opening
  EXPECT_EQ(f.native(maximized).params().bounds, bounds(0, 25, 1440, 875));
  EXPECT_TRUE(f.native(maximized).is_maximized());
  EXPECT_EQ(f.native(maximized).requested_decorations(), windowing::WindowDecorations::Client);
  EXPECT_EQ(f.native(maximized).background_appearance(), windowing::WindowBackgroundAppearance::Transparent);

  const AnyWindowHandle fullscreen = open(WindowBounds::fullscreen(bounds(10, 10, 800, 600)));
  // Full screen, like the zoom, is reached once the dispatcher has run.
  f.platform->dispatcher().run_until_parked();
  EXPECT_TRUE(f.native(fullscreen).is_fullscreen());
  EXPECT_FALSE(f.native(fullscreen).is_maximized());
  // The window is now both zoomed and full screen, and window_bounds has to choose one kind. It
  // reports fullscreen, with the bounds the window was opened with.
  f.native(fullscreen).zoom();  // full screen wins over zoomed
  f.platform->dispatcher().run_until_parked();
  EXPECT_EQ(*f.update_window(fullscreen, [](Window& window, App&) { return window.window_bounds(); }),
            WindowBounds::fullscreen(bounds(10, 10, 800, 600)));
  EXPECT_EQ(*f.update_window(maximized, [](Window& window, App&) { return window.window_bounds(); }),
            WindowBounds::maximized(bounds(0, 25, 1440, 875)));
}

TEST(FrameRequests, DirtyWindowsDrawAndPresentActiveOrNot) {
  CallbackFixture f;
  const AnyWindowHandle handle = f.open_default();
  zuda::testing::TestWindow& native = f.native(handle);
  for (const bool active : {true, false}) {
    native.simulate_active_status_change(active);  // refreshes: dirty
    f.platform->dispatcher().run_until_parked();
    // Read after the dispatcher has run, so that the one render counted below belongs to the frame
    // request.
    const int renders = f.renders(handle);
    native.simulate_request_frame();
    EXPECT_EQ(f.renders(handle), renders + 1) << active;
    EXPECT_FALSE(*f.update_window(handle, [](Window& window, App&) { return window.needs_present(); }));
  }
  // One present for each pass. The frame drawn while opening was replaced by a newer one before
  // the first request presented anything.
  EXPECT_EQ(native.presents(), 2);
}

TEST(FrameRequests, ACleanInactiveWindowPresentsItsFirstFrameOnce) {
  CallbackFixture f;
  window::WindowBuilder builder = window::window_builder([](Window&, App&) { return RootView{}; });
  // A window that is active would take the path of the test after this one, so this one is opened
  // without focus.
  builder.is_focused = false;
  const AnyWindowHandle handle = f.open(std::move(builder));
  zuda::testing::TestWindow& native = f.native(handle);
  ASSERT_FALSE(native.is_active());
  const int renders = f.renders(handle);
  native.simulate_request_frame();
  native.simulate_request_frame();
  // The first request presents the frame left from opening. The second finds a window that is
  // clean, inactive and already presented, and does nothing.
  EXPECT_EQ(native.presents(), 1);
  EXPECT_EQ(f.renders(handle), renders) << "the frame drawn while opening";

  native.simulate_request_frame(/*force=*/true);
  EXPECT_EQ(native.presents(), 2) << "a forced request presents the clean frame again";
  EXPECT_EQ(f.renders(handle), renders);
}

TEST(FrameRequests, AnActiveCleanWindowPresentsAgainForASecondAfterInput) {
  CallbackFixture f;
  const AnyWindowHandle handle = f.open_default();
  zuda::testing::TestWindow& native = f.native(handle);
  // Gets the opening frame out of the way, so that the presents counted from here on come from the
  // input alone.
  native.simulate_request_frame();  // the first frame
  ASSERT_EQ(native.presents(), 1);
  native.simulate_input(keyboard::KeyDownEvent{*keyboard::Keystroke::parse("a")});
  // Counted after the input, so that a draw caused by the key itself would not be blamed on
  // presenting.
  const int renders = f.renders(handle);

  // 500 ms after the key the window is still within the second and presents again. The next step
  // makes it 1500 ms, which is past it, so the count stays at 2.
  f.platform->dispatcher().advance_clock(500ms);
  native.simulate_request_frame();
  EXPECT_EQ(native.presents(), 2);
  f.platform->dispatcher().advance_clock(1000ms);
  native.simulate_request_frame();
  EXPECT_EQ(native.presents(), 2);
  EXPECT_EQ(f.renders(handle), renders) << "presenting draws nothing";
  EXPECT_EQ(native.presented_scenes().size(), 2u);
}

TEST(FrameRequests, NextFrameCallbacksRunOnceAndInOrder) {
  CallbackFixture f;
  const AnyWindowHandle handle = f.open_default();
  std::vector<std::string> log;
  f.update_window(handle, [&](Window& window, App&) {
     window.on_next_frame([&](Window& window, App&) {
       log.push_back("first");
       // A callback added while callbacks are running waits for the next request. It is therefore
       // missing from the first log, and a callback that adds itself again cannot keep one frame
       // from ending.
       window.on_next_frame([&](Window&, App&) { log.push_back("registered by first"); });
     });
     window.on_next_frame([&](Window&, App&) { log.push_back("second"); });
   }).value();
  EXPECT_TRUE(log.empty()) << "nothing runs until a frame is requested";
  f.native(handle).simulate_request_frame();
  EXPECT_THAT(log, ElementsAre("first", "second"));
  f.native(handle).simulate_request_frame();
  EXPECT_THAT(log, ElementsAre("first", "second", "registered by first"));
  f.native(handle).simulate_request_frame();
  // The third request finds nothing left to run.
  EXPECT_EQ(log.size(), 3u);
}

// The windows that read an entity in their last draw are those its
// notification makes draw again: the first of them to start a frame runs
// the callback, once; with none of them open nothing is registered.
TEST(FrameRequests, TheNextFrameShowingAnEntityRunsItsCallbackOnce) {
  CallbackFixture f;
  // Two counters: one is read by two of the windows below, the other by none.
  const Entity<Counter> shown = f.update([](AppManager& manager) { return new_counter(manager.app()); });
  const Entity<Counter> unshown = f.update([](AppManager& manager) { return new_counter(manager.app()); });
  const AnyWindowHandle first = f.open_window("first", shown);
  // Opened between the two that show the entity, to prove that its frame does not run the
  // callback.
  const AnyWindowHandle other = f.open_window("other");
  const AnyWindowHandle second = f.open_window("second", shown);

  int runs = 0;
  const auto register_for = [&](const Entity<Counter>& entity) {
    return f.update([&](AppManager& manager) {
      return manager.on_next_frame_showing(entity.entity_id(), [&](App&) { ++runs; });
    });
  };
  // False means that nothing was registered: no open window read this entity.
  EXPECT_FALSE(register_for(unshown));
  ASSERT_TRUE(register_for(shown));
  f.native(other).simulate_request_frame();
  EXPECT_EQ(runs, 0) << "a window that does not show it";
  f.native(second).simulate_request_frame();
  EXPECT_EQ(runs, 1);
  // The callback was spent by the second window's frame, so neither the other window that shows
  // the entity nor another frame of the same one runs it again.
  f.native(first).simulate_request_frame();
  f.native(second).simulate_request_frame();
  EXPECT_EQ(runs, 1);
}

TEST(FrameRequests, ARequestEntersTheApplicationOnceForItsCallbacksAndItsDraw) {
  CallbackFixture f;
  std::vector<std::string> log;
  const AnyWindowHandle handle = f.open(window::window_builder(
      [&](Window&, App&) { return FrameView{[&](Window&, App&) { log.push_back("draw"); }}; }));
  // Drops the entry left by the draw while opening.
  log.clear();
  f.update_window(handle, [&](Window& window, App&) {
     window.on_next_frame([&](Window& window, App& app) {
       log.push_back("callback");
       // The refresh makes the window dirty in time for the draw of the same request, which is why
       // one simulated request logs both.
       window.refresh();
       app.defer([&](AppManager&) { log.push_back("flush"); });
     });
   }).value();
  f.native(handle).simulate_request_frame();
  // If the callbacks and the draw entered the application separately, the deferred work would be
  // flushed in between and the order would be callback, flush, draw.
  EXPECT_THAT(log, ElementsAre("callback", "draw", "flush"))
      << "the callback's effects are flushed once, with the frame, as the entry ends";
}

// The profiling switch is read once per process, by the first timed section.
TEST(FrameRequests, TheDrawIsTimedUnderProfiling) {
  // In this process an earlier draw may have read the switch already. Here it is set before the
  // fixture opens a window, which draws at once, and stderr is captured after that, so the text
  // checked comes from the requested frame.
  EXPECT_IN_FRESH_PROCESS({
    ::setenv("LOMIRA_PROFILE", "1", 1);
    CallbackFixture f;
    const AnyWindowHandle handle = f.open_default();
    f.refresh(handle);
    ::testing::internal::CaptureStderr();
    f.native(handle).simulate_request_frame();
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(printed.starts_with("frame duration: ")) << printed;
  });
}

TEST(FrameRequests, RefreshDuringADrawDoesNothing) {
  CallbackFixture f;
  const AnyWindowHandle handle = f.open_default();
  f.update_window(handle, [](Window& window, App&) {
     // The phase is set by hand to stand for a draw in progress. Opening left the window clean, so
     // a flag found set below would come from this refresh.
     window.invalidator().set_phase(app::DrawPhase::Paint);
     window.refresh();
     EXPECT_FALSE(window.invalidator().is_dirty());
     EXPECT_FALSE(window.refreshing());
     window.invalidator().set_phase(app::DrawPhase::None);
     // The same call outside a draw takes effect, which shows that the phase made the difference.
     window.refresh();
     EXPECT_TRUE(window.invalidator().is_dirty());
   }).value();
}

TEST(WindowCallbacks, ResizeActivationAppearanceAndTabBarReachTheWindow) {
  CallbackFixture f;
  const AnyWindowHandle handle = f.open_default();
  zuda::testing::TestWindow& native = f.native(handle);
  native.simulate_request_frame();

  native.simulate_resize({px(800), px(600)}, 2.0f);
  f.update_window(handle, [](Window& window, App&) {
     // The size is in logical pixels: at a scale factor of 2 the viewport is still 800 by 600.
     EXPECT_EQ(window.viewport_size(), (geometry::Size<geometry::Pixels>{px(800), px(600)}));
     EXPECT_EQ(window.scale_factor(), 2.0f);
     EXPECT_TRUE(window.refreshing());
   }).value();

  native.simulate_appearance_change(windowing::WindowAppearance::Dark);
  native.simulate_active_status_change(false);
  // Needed before the activation state is read: the change is passed on through the dispatcher.
  f.platform->dispatcher().run_until_parked();
  f.update_window(handle, [](Window& window, App&) {
     EXPECT_EQ(window.appearance(), windowing::WindowAppearance::Dark);
     EXPECT_FALSE(window.active());
   }).value();

  native.simulate_toggle_tab_bar(true);
  f.update([](AppManager& manager) {
    // The visibility is kept in a global of the application, not in the window, so it is read from
    // there.
    EXPECT_EQ(manager.app().global<app::SystemWindowTabController>().tab_bar_visible(), true);
  });
}

TEST(WindowCallbacks, InputForAReleasedWindowAnswersBothFlagsFalseSilently) {
  // Made before the fixture, so that it also hears what is logged while the window opens.
  xlog::testing::LogCapture capture;
  CallbackFixture f;
  const AnyWindowHandle handle = f.open_default();
  zuda::testing::TestWindow& native = f.native(handle);
  // The live window answers first, for comparison: nothing handles the key, so it propagates.
  EXPECT_EQ(native.simulate_input(keyboard::KeyDownEvent{*keyboard::Keystroke::parse("a")}),
            (platform::DispatchEventResult{.propagate = true, .default_prevented = false}));

  // The window is released while its native window is still there.
  std::unique_ptr<Window> kept = f.update([&](AppManager& manager) {
    manager.window_manager().free_window_id(handle.id);
    // The window is taken out of the manager and held by the test, so it is not destroyed and the
    // native window can still be given input.
    return manager.window_manager().remove(handle.id);
  });
  ASSERT_TRUE(kept);
  // The callback no longer finds its window and answers with propagate false, unlike the live
  // window above.
  EXPECT_EQ(native.simulate_input(keyboard::KeyDownEvent{*keyboard::Keystroke::parse("a")}),
            (platform::DispatchEventResult{.propagate = false, .default_prevented = false}));
  EXPECT_TRUE(capture.messages(xlog::Level::Error).empty());
}

TEST(WindowCallbacks, AnUpdateForAReusedSlotLeavesTheNewerWindowAlone) {
  CallbackFixture f;
  const AnyWindowHandle old_handle = f.open_default();
  f.update_window(old_handle, [](Window& window, App&) { window.remove(); }).value();
  const AnyWindowHandle newer = f.open_default();
  // The test has a meaning just if the slot was reused; otherwise the old handle would name an
  // empty slot instead of a newer window.
  ASSERT_EQ(newer.id.index, old_handle.id.index);
  bool ran = false;
  // The slots match but the ids differ, so the update is refused as for a released window and its
  // closure is not run.
  EXPECT_EQ(f.update_window(old_handle, [&](Window&, App&) { ran = true; }).error().message(), "window is released");
  EXPECT_FALSE(ran);
}

TEST(Platform, CursorStylesAndDragsAreKept) {
  CallbackFixture f;
  f.platform->set_cursor_style(style::CursorStyle::Arrow);
  EXPECT_THAT(f.platform->cursor_styles(), ElementsAre(style::CursorStyle::Arrow));

  f.update([](AppManager& manager) {
    App& app = manager.app();
    EXPECT_EQ(app.active_drag(), nullptr);
    const Entity<RootView> view = app.new_entity<RootView>([](Context<RootView>&) { return RootView{}; });
    // The value is kept without its type, and the type id beside it tells what it is. A reader has
    // to cast back to that same type, as the check below does with int.
    app.set_drag(app::Drag{std::make_shared<const int>(7), xstd::TypeId::of<int>(), view, {px(3), px(4)}, {}});
    ASSERT_NE(app.active_drag(), nullptr);
    EXPECT_EQ(*static_cast<const int*>(app.active_drag()->value.get()), 7);
    EXPECT_EQ(app.active_drag()->cursor_offset, (geometry::Point<geometry::Pixels>{px(3), px(4)}));
  });
}


TEST(WindowObservers, BoundsAppearanceAndActivationObserversRunFromTheNextChange) {
  CallbackFixture f;
  const AnyWindowHandle handle = f.open_default();
  zuda::testing::TestWindow& native = f.native(handle);
  std::vector<std::string> log;
  // The subscriptions are kept in these variables because an observer is called just as long as
  // its subscription lives.
  auto [bounds_subscription, appearance_subscription, activation_subscription] =
      *f.update_window(handle, [&](Window& window, App&) {
        return std::tuple(window.on_bounds_change([&](Window& window, App&) {
                            log.push_back(fmt::format("bounds {}", window.viewport_size().width.value));
                            // An observer that returns true stays registered; one that returns
                            // false is removed after that call.
                            return true;
                          }),
                          window.on_window_appearance_change([&](Window& window, App&) {
                            log.push_back(window.appearance() == windowing::WindowAppearance::Dark ? "dark" : "light");
                            return false;  // once
                          }),
                          window.on_window_activation([&](Window& window, App&) {
                            log.push_back(fmt::format("active {} shift {} capslock {}", window.active(),
                                                      window.modifiers().shift, window.capslock()));
                            return true;
                          }));
      });

  native.simulate_resize({px(800), px(600)}, 1.0f);
  native.simulate_appearance_change(windowing::WindowAppearance::Dark);
  // The appearance observer ended itself at the change to dark, so this change adds no entry.
  native.simulate_appearance_change(windowing::WindowAppearance::Light);
  // Set before the activation change, since that is when the window reads the keyboard again.
  native.set_modifiers({.shift = true});
  native.set_capslock(true);
  native.simulate_active_status_change(false);
  f.platform->dispatcher().run_until_parked();
  // The second bounds entry comes from the activation change, not from a resize, so the width is
  // still 800.
  EXPECT_THAT(log, ElementsAre("bounds 800", "dark", "active false shift true capslock true", "bounds 800"))
      << "activation records the state and re-reads the keyboard first, then its bounds change follows";

  log.clear();
  { const subscription::Subscription dropped = std::move(bounds_subscription); }
  // A move would call the bounds observer, and so would the activation after it; with the
  // subscription dropped neither leaves an entry.
  native.simulate_moved({px(5), px(5)});
  native.simulate_active_status_change(true);
  f.platform->dispatcher().run_until_parked();
  // Shift and caps lock are still set on the native window from the first half.
  EXPECT_THAT(log, ElementsAre("active true shift true capslock true")) << "a dropped subscription is not called";
}

TEST(WindowObservers, TheWindowReadsThePointerAndKeyboardOfItsNativeWindow) {
  CallbackFixture f;
  const AnyWindowHandle handle = f.open_default();
  f.update_window(handle, [](Window& window, App& app) {
     EXPECT_EQ(window.mouse_position(), (geometry::Point<geometry::Pixels>{}));
     EXPECT_EQ(window.modifiers(), keyboard::Modifiers{});
     EXPECT_FALSE(window.capslock());
     // Fractions of the default viewport: 0.5 of 1024 is 512, and 0.25 of the height 768 is 192.
     EXPECT_EQ(window.vw(0.5f), geometry::Length(px(512)));
     EXPECT_EQ(window.vh(0.25f), geometry::Length(px(192)));
     EXPECT_EQ(window.downgrade(app).handle, window.handle());
   }).value();
}

TEST(AnimationFrames, AViewThatRequestsAFrameDrawsAgainAtEachRequest) {
  CallbackFixture f;
  bool animating = true;
  int draws = 0;
  const AnyWindowHandle handle = f.open(window::window_builder([&](Window&, App&) {
    return FrameView{[&](Window& window, App&) {
      ++draws;
      // Returning here makes no new request, which is how the animation ends.
      if (!animating) return;
      // A frame is requested on behalf of the view being rendered, and the request has to know
      // which one, so the root view is named around it.
      window.with_rendered_view(window.root_view()->entity_id(),
                                [](Window& window) { window.request_animation_frame(); });
    }};
  }));
  zuda::testing::TestWindow& native = f.native(handle);
  ASSERT_EQ(draws, 1);
  // The request made by the opening draw is answered here: it notifies the view, the window
  // becomes dirty and the same frame draws again, which leaves the next request behind.
  native.simulate_request_frame();
  EXPECT_EQ(draws, 2) << "the request notified the view, which drew again at once";
  native.simulate_request_frame();
  EXPECT_EQ(draws, 3);
  // The third draw has already asked for a frame, so one more draw follows. That draw makes no
  // request, and the second frame below finds nothing to do: 3 + 1 = 4.
  animating = false;
  native.simulate_request_frame();
  native.simulate_request_frame();
  EXPECT_EQ(draws, 4) << "without a new request nothing draws";
  // Outside a rendered view there is nothing to notify, and the call ends the program.
  EXPECT_DEATH(f.update_window(handle, [](Window& window, App&) { window.request_animation_frame(); }),
               "called `Option::unwrap\\(\\)` on a `None` value");
}

TEST(WindowRoot, TheRootIsTheWindowRootOrTheProgramStops) {
  CallbackFixture f;
  const AnyWindowHandle handle = f.open_default();
  f.update_window(handle, [](Window& window, App&) {
     // Asked for with its own type, the root comes back as the same entity that root_view holds.
     EXPECT_EQ(window.window_root_entity<RootView>().entity_id(), window.root_view()->entity_id());
     // The root is a RootView, so asking for a FrameView is a mistake in the program and ends it
     // instead of returning nothing.
     EXPECT_DEATH((void)window.window_root_entity<FrameView>(), "root should be window root");
   }).value();
}

}  // namespace
}  // namespace zuda::tests
