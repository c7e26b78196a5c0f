/*
 * Exercises focus in a window: which handles contain the focus or lie within it, what blurring and
 * disabling do, who hears of changes, and how tab stops are stepped through. Both fixtures open a
 * window whose frame callback registers their handles, so a handle's place comes from the frame
 * and not from the handle itself. Moving the focus shows on the window at once, while the
 * listeners are tested by drawing after each move.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "app/app_fixture.h"
#include "zuda/element/window_seam.h"
#include "zuda/window/window_subscriptions.h"

namespace zuda::tests {
namespace {

using focus::FocusHandle;
using windowing::AnyWindowHandle;
using window::Window;

// A window whose frame binds four handles:  root ─┬─ a ── a1
//                                                  └─ b
struct FocusFixture : AppFixture {
  // The handles are declared before the window because its frame callback reads them and members
  // are initialized in order. The callback captures `this`, so the fixture must not move.
  FocusHandle root = new_handle(), a = new_handle(), a1 = new_handle(), b = new_handle();
  AnyWindowHandle window = open_frame_window([this](Window& window, App&) {
    window.set_focus_handle(root);
    // `a1` is bound between the push and the pop of `a`, which makes it a descendant. `b` comes
    // after that pop and is a sibling.
    bind_child(window, a, [&] { bind_child(window, a1, [] {}); });
    bind_child(window, b, [] {});
  });

  FocusHandle new_handle() {
    return update([](AppManager& manager) { return manager.app().new_focus_handle(); });
  }

  template <typename Inside>
  static void bind_child(Window& window, const FocusHandle& handle, Inside inside) {
    // The node is pushed first so that the handle attaches to it and not to the parent's node. It
    // stays open while `inside` adds children, and the pop makes the parent current again for the
    // next sibling.
    window::push_dispatch_node(window);
    window.set_focus_handle(handle);
    inside();
    window::pop_dispatch_node(window);
  }

  template <typename F>
  auto in_window(F f) {
    // The result is dereferenced unchecked, so the window has to be open still.
    return *update_window(window, std::move(f));
  }
};

TEST(WindowFocus, ContainsAndWithinFocusedFollowTheRenderedTree) {
  FocusFixture f;
  struct Case {
    const char* name;
    FocusHandle* handle;
    bool is_focused, contains_focused, within_focused;
  };
  // Containing holds for the focused handle and its ancestors, being within for the focused handle
  // and its descendants. Only the focused handle itself has both.
  const std::vector<Case> cases = {
      {"root, an ancestor", &f.root, false, true, false},
      {"a, the focused element", &f.a, true, true, true},
      {"a1, a descendant", &f.a1, false, false, true},
      {"b, a sibling", &f.b, false, false, false},
  };
  f.in_window([&](Window& window, App& app) {
    // No draw follows, so the answers combine the new focus with the tree of the frame already
    // rendered.
    window.focus(f.a);
    for (const Case& c : cases) {
      const focus::FocusId id = c.handle->focus_id();
      EXPECT_EQ(c.handle->is_focused(window), c.is_focused) << c.name;
      EXPECT_EQ(id.contains_focused(window, app), c.contains_focused) << c.name;
      EXPECT_EQ(id.within_focused(window, app), c.within_focused) << c.name;
    }
  });
}

TEST(WindowFocus, NothingContainsTheFocusWithoutALiveFocusedHandle) {
  FocusFixture f;
  const focus::FocusId root = f.root.focus_id();
  f.in_window([&](Window& window, App& app) {
    EXPECT_FALSE(root.contains_focused(window, app)) << "nothing focused";
    EXPECT_FALSE(root.within_focused(window, app));

    FocusHandle fleeting = app.new_focus_handle();
    window.focus(fleeting);
    // Copied out while the handle still exists; an id alone does not keep the focus alive.
    const focus::FocusId gone = fleeting.focus_id();
    fleeting = f.a;  // the last handle of `gone` goes; the purge comes with the next flush
    // The window still reports the dead id at this point, so these checks have to stay inside the
    // same update, before the flush.
    EXPECT_EQ(window.focused(), gone);
    EXPECT_FALSE(gone.contains_focused(window, app));
    EXPECT_FALSE(gone.within_focused(window, app));
  });
}

TEST(WindowFocus, BlurClearsTheFocusAndRedrawsUnlessFocusIsDisabled) {
  FocusFixture f;
  f.in_window([&](Window& window, App& app) {
    window.focus(f.a);
    // Settles the redraw that focusing asked for, so that the refresh seen below comes from the
    // blur alone.
    window.draw(app);
    window.blur();
    EXPECT_EQ(window.focused(), std::nullopt);
    EXPECT_TRUE(window.refreshing());

    window.focus(f.b);
    window.draw(app);
    // From here both calls are ignored: the focus stays on `b`, and neither asks for a redraw.
    window.set_focus_enabled(false);
    window.blur();
    window.focus(f.a);
    EXPECT_EQ(window.focused(), f.b.focus_id());
    EXPECT_FALSE(window.refreshing());
  });
}

// An entity's subscriptions to the window: focus onto and off one handle,
// and the window's activation, each in an update of the entity, for as long
// as it lives.
struct Watcher {
  static constexpr std::string_view type_name = "zuda::tests::Watcher";
  // Borrowed from the test, so the log has to outlive the entity.
  std::vector<std::string>* log;
  // Owned by the entity, so they go when it is released.
  std::vector<Subscription> subscriptions;
};

TEST(WindowFocus, AnEntitySubscribesToFocusBlurAndActivationWhileItLives) {
  FocusFixture f;
  std::vector<std::string> log;
  // This handle keeps the entity alive until the test gives it up further down.
  auto watcher = *f.update_window(f.window, [&](Window& window, App& app) {
    return app.new_entity<Watcher>([&](Context<Watcher>& cx) {
      Watcher watcher{&log, {}};
      watcher.subscriptions.push_back(zuda::window::on_focus(cx, window, f.a, [](Watcher& w, const focus::WindowFocusEvent& event,
                                                                   Window&, Context<Watcher>&) {
        w.log->push_back(fmt::format("focus, path {}", event.current_focus_path.size()));
      }));
      watcher.subscriptions.push_back(
          zuda::window::on_blur(cx, window, f.a, [](Watcher& w, const focus::WindowFocusEvent&, Window&, Context<Watcher>&) {
            w.log->push_back("blur");
          }));
      watcher.subscriptions.push_back(zuda::window::on_window_activation(cx, window, [](Watcher& w, Window& window, Context<Watcher>&) {
        w.log->push_back(fmt::format("active {}", window.active()));
      }));
      return watcher;
    });
  });
  // Each move gets a frame of its own, so that the listeners meet the moves one by one.
  const auto focus_and_draw = [&](const FocusHandle& handle) {
    f.in_window([&](Window& window, App& app) {
      window.focus(handle);
      window.draw(app);
    });
  };

  // Focus events come from an active window only.
  zuda::testing::TestWindow& native = *f.platform->window(f.window);
  native.simulate_active_status_change(true);
  // Runs the queued work, so that the activation has arrived before the first focus move.
  f.platform->dispatcher().run_until_parked();
  focus_and_draw(f.a1);  // onto a descendant of a: neither onto nor off a
  focus_and_draw(f.a);
  focus_and_draw(f.b);
  // The path of 2 is `root` and `a`. The blur comes from the move on to `b`.
  EXPECT_THAT(log, ::testing::ElementsAre("active true", "focus, path 2", "blur"));

  log.clear();
  // The handle moves into a local of the callback, so it is dropped within the update and the
  // entity is released with it.
  f.update([&](AppManager&) { auto released = std::move(watcher); });
  // Repeats a focus, a blur and an activation change, one for each of the three subscriptions.
  focus_and_draw(f.a);
  focus_and_draw(f.b);
  native.simulate_active_status_change(false);
  f.platform->dispatcher().run_until_parked();
  EXPECT_THAT(log, ::testing::IsEmpty()) << "a released entity hears nothing";
}

// Tab stops registered by the frame, in this tab order: first, second, last;
// `skipped` is tracked but no tab stop.
struct TabFixture : AppFixture {
  FocusHandle first = tab_stop(0), skipped = new_handle(), second = tab_stop(1), last = tab_stop(2);
  AnyWindowHandle window = open_frame_window([this](Window& window, App&) {
    // Registered out of order: the tab indices decide.
    for (const FocusHandle* handle : {&last, &first, &skipped, &second}) window.next_frame().tab_stops.insert(*handle);
  });

  FocusHandle new_handle() {
    return update([](AppManager& manager) { return manager.app().new_focus_handle(); });
  }
  // Sets both the index and the flag; `skipped` gets neither.
  FocusHandle tab_stop(std::ptrdiff_t index) { return new_handle().tab_index(index).tab_stop(true); }

  // Names the focused handle, or gives "none" when the focus is on none of the four.
  std::string focused_name() {
    return *update_window(window, [&](Window& window, App&) -> std::string {
      for (const auto& [name, handle] : {std::pair{"first", &first}, std::pair{"skipped", &skipped},
                                         std::pair{"second", &second}, std::pair{"last", &last}}) {
        if (handle->is_focused(window)) return name;
      }
      return "none";
    });
  }
  // The name is read in a second update, after the one that moved the focus has ended.
  std::string step(bool forward) {
    update_window(window, [&](Window& window, App&) { forward ? window.focus_next() : window.focus_prev(); }).value();
    return focused_name();
  }
};

TEST(WindowFocus, TabNavigationWrapsBothWays) {
  TabFixture f;
  std::vector<std::string> forward;
  // Four steps over three stops: with nothing focused the first step lands on `first`, and the
  // fourth wraps round to it.
  for (int i = 0; i < 4; ++i) forward.push_back(f.step(true));
  EXPECT_THAT(forward, ::testing::ElementsAre("first", "second", "last", "first"));

  // A fresh fixture, so that going backward also starts with nothing focused and lands on `last`.
  TabFixture g;
  std::vector<std::string> backward;
  for (int i = 0; i < 4; ++i) backward.push_back(g.step(false));
  EXPECT_THAT(backward, ::testing::ElementsAre("last", "second", "first", "last"));
}

TEST(WindowFocus, TabNavigationDoesNothingWhileFocusIsDisabled) {
  TabFixture f;
  // Nothing is focused yet, so a step that still worked would show up as a name instead of "none".
  f.update_window(f.window, [](Window& window, App&) { window.set_focus_enabled(false); }).value();
  EXPECT_EQ(f.step(true), "none");
  EXPECT_EQ(f.step(false), "none");
}

}  // namespace
}  // namespace zuda::tests
