/*
 * Sends simulated pointer, file-drop and key events to a window on the test platform and checks
 * what each leaves behind. Most tests first draw a frame that registers listeners or hitboxes,
 * then send events, because dispatch works on what the drawn frame holds. Listeners append text to
 * a log, so one comparison covers which of them ran, in which phase and in what order. Other
 * results are read back from the dispatch result, the window, the active drag or the platform's
 * record of cursor and activation calls.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "pixel_bounds.h"
#include "window/window_fixture.h"
#include "zuda/app/drag.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/window/focus_on_mouse_down.h"

namespace zuda::tests {
namespace {

using dispatch::DispatchPhase;
using geometry::Bounds;
using geometry::Pixels;
using geometry::Point;
using geometry::px;
using hitbox::HitboxBehavior;
using mouse::FileDropEvent;
using mouse::MouseButton;
using mouse::MouseDownEvent;
using mouse::MouseMoveEvent;
using mouse::MouseUpEvent;
using style::CursorStyle;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using window::Window;
using windowing::WindowControlArea;

// Whatever is not Capture reads as "bubble".
std::string phase_text(DispatchPhase phase) { return phase == DispatchPhase::Capture ? "capture" : "bubble"; }

// What a listener saw of a pointer event.
std::string describe_pointer_event(util::AnyRef event) {
  // Each downcast gives null unless the erased event holds exactly that type, so at most one
  // branch answers.
  if (const auto* move = event.downcast<MouseMoveEvent>()) {
    // A held button other than left also prints "none". A move to (10, 20) with left held gives
    // "move (10, 20) left".
    return fmt::format("move ({}, {}) {}", move->position.x.value, move->position.y.value,
                       mouse::is_left(move->pressed_button) ? "left" : "none");
  }
  // The click count is part of the text, so a test can tell that a release made from a file drop
  // counts as one click: "up (13, 23) left x1".
  if (const auto* up = event.downcast<MouseUpEvent>()) {
    return fmt::format("up ({}, {}) {} x{}", up->position.x.value, up->position.y.value,
                       up->button == MouseButton::Left ? "left" : "other", up->click_count);
  }
  if (event.downcast<MouseDownEvent>()) return "down";
  // Only the exit is told apart from the other kinds. Entered, Updated and Dropped would all read
  // "drop", which no expected log contains, since listeners get those as moves and releases.
  if (const auto* drop = event.downcast<FileDropEvent>()) {
    return std::holds_alternative<FileDropEvent::Exited>(drop->kind) ? "drop exited" : "drop";
  }
  return "other";
}

// A single left click without modifiers, for tests where only the place of the press matters.
MouseDownEvent press_at(Point<Pixels> position) {
  return MouseDownEvent{.button = MouseButton::Left, .position = position, .modifiers = {}, .click_count = 1};
}

//-----------------------------------------------------------------------------
// Listeners
//-----------------------------------------------------------------------------

TEST(MouseDispatch, CaptureRunsInRegistrationOrderAndBubbleInReverseUntilOneStops) {
  // stop_at is the log entry whose listener stops propagation, log the entries expected up to and
  // including it, and propagate the flag the sender gets back.
  struct Case {
    std::string stop_at;
    std::vector<std::string> log;
    bool propagate;
  };
  // A stop during capture also cancels the whole bubble phase. Bubbling starts with the last
  // registered listener, so stopping at "b bubble" leaves out "a bubble" alone.
  for (const Case& c : {Case{"", {"a capture", "b capture", "b bubble", "a bubble"}, true},
                        Case{"a capture", {"a capture"}, false},
                        Case{"b bubble", {"a capture", "b capture", "b bubble"}, false}}) {
    WindowFixture f;
    std::vector<std::string> log;
    f.draw([&](Window& window, App&) {
      for (const std::string name : {"a", "b"}) {
        // The name and the stop text are captured by value because the loop variable is gone by
        // the time the event arrives. The log is captured by reference so the test can read it
        // afterwards.
        window.on_mouse_event<MouseDownEvent>(
            [&log, name, stop = c.stop_at](const MouseDownEvent&, DispatchPhase phase, Window&, App& app) {
              log.push_back(name + " " + phase_text(phase));
              // The entry is logged before the comparison, so the call that stops the event still
              // shows in the log.
              if (log.back() == stop) app.stop_propagation();
            });
      }
    });
    const window::DispatchEventResult result = f.send(f.handle, press_at(point(5, 5)));
    EXPECT_THAT(log, ::testing::ElementsAreArray(c.log)) << "stopped at '" << c.stop_at << "'";
    // Stopping propagation does not count as preventing the default, so that flag stays false in
    // every case.
    EXPECT_EQ(result, (window::DispatchEventResult{.propagate = c.propagate, .default_prevented = false}));
  }
}

// The baseline for the results above: with nothing registered, the result keeps its initial flags.
TEST(MouseDispatch, WithoutListenersTheEventPropagatesAndNothingIsPrevented) {
  WindowFixture f;
  EXPECT_EQ(f.send(f.handle, press_at(point(1, 1))), (window::DispatchEventResult{.propagate = true, .default_prevented = false}));
}

TEST(MouseDispatch, ATypedListenerHearsOnlyItsOwnEventsInBothPhasesFrameAfterFrame) {
  WindowFixture f;
  std::vector<std::string> log;
  f.draw([&](Window& window, App&) {
    window.on_mouse_event<MouseDownEvent>([&log](const MouseDownEvent&, DispatchPhase phase, Window&, App&) {
      log.push_back("down " + phase_text(phase));
    });
  });
  // Neither of these events is a press, so the typed listener must stay silent in both phases.
  f.send(f.handle, MouseUpEvent{.button = MouseButton::Left, .position = point(1, 1), .modifiers = {}, .click_count = 1});
  f.send(f.handle, MouseMoveEvent{.position = point(2, 2), .pressed_button = std::nullopt, .modifiers = {}});
  EXPECT_THAT(log, IsEmpty());
  f.send(f.handle, press_at(point(1, 1)));
  // The second press comes without a redraw. Were the listeners used up by the first event, only
  // two entries would be logged.
  f.send(f.handle, press_at(point(1, 1)));
  EXPECT_THAT(log, ElementsAre("down capture", "down bubble", "down capture", "down bubble"))
      << "the listeners go back into the frame after each event";
}

TEST(MouseDispatch, PointerEventsRecordPositionAndModifiersAndAnExitOnlyTheModifiers) {
  WindowFixture f;
  f.send(f.handle, MouseMoveEvent{.position = point(30, 40), .pressed_button = std::nullopt, .modifiers = {.shift = true}});
  // Reads position and modifiers in one window update, so each check compares both and shows which
  // of the two an event changed.
  const auto state = [&] {
    return f.in_window([](Window& window, App&) {
      return std::pair{window.mouse_position(), window.modifiers()};
    });
  };
  EXPECT_EQ(state(), (std::pair{point(30, 40), keyboard::Modifiers{.shift = true}}));
  EXPECT_FALSE(f.in_window([](Window& window, App&) { return window.last_input_keyboard(); }));

  // The exit reports (900, 900), which must be ignored, while its alt replaces the earlier shift
  // instead of adding to it.
  f.send(f.handle, mouse::MouseExitEvent{.position = point(900, 900), .pressed_button = std::nullopt, .modifiers = {.alt = true}});
  EXPECT_EQ(state(), (std::pair{point(30, 40), keyboard::Modifiers{.alt = true}})) << "the last position inside stays";

  // A key release alone is enough to mark the last input as keyboard. The mouse move had left the
  // flag false.
  f.send(f.handle, keyboard::KeyUpEvent{*keyboard::Keystroke::parse("x")});
  EXPECT_TRUE(f.in_window([](Window& window, App&) { return window.last_input_keyboard(); }));
}

//-----------------------------------------------------------------------------
// Cursor and window controls
//-----------------------------------------------------------------------------

// Two side-by-side hitboxes with their own cursors.
void cursor_frame(Window& window, App&) {
  // The boxes span x 0 to 50 and 60 to 110, so x = 55 falls in the gap and hovers neither.
  window.set_cursor_style(CursorStyle::IBeam, window.insert_hitbox(bounds(0, 0, 50, 50), HitboxBehavior::Normal));
  window.set_cursor_style(CursorStyle::PointingHand,
                          window.insert_hitbox(bounds(60, 0, 50, 50), HitboxBehavior::Normal));
}

TEST(MouseCursor, OnlyAChangeOfTheHoveredHitboxesInTheActiveWindowSetsTheCursor) {
  WindowFixture f;
  f.draw(cursor_frame);
  const auto move = [&](float x) {
    f.send(f.handle, MouseMoveEvent{.position = point(x, 10), .pressed_button = std::nullopt, .modifiers = {}});
  };
  // Settles the hover state first, so that cursors set up to this point are part of the baseline
  // count and not of the changes counted below.
  move(55);  // between the boxes
  const std::size_t after_draw = f.platform->cursor_styles().size();

  // All three moves stay inside the first box. The hovered set changes on the first of them only,
  // so one style is recorded, not three.
  move(10);
  move(20);
  move(40);
  ASSERT_EQ(f.platform->cursor_styles().size(), after_draw + 1) << "one change: into the first box";
  EXPECT_EQ(f.platform->cursor_styles().back(), CursorStyle::IBeam);
  move(70);
  EXPECT_EQ(f.platform->cursor_styles().back(), CursorStyle::PointingHand);
  // Leaving both boxes is a change too and falls back to the arrow. With IBeam and PointingHand
  // that makes three styles since the baseline.
  move(55);
  EXPECT_EQ(f.platform->cursor_styles().back(), CursorStyle::Arrow);
  EXPECT_EQ(f.platform->cursor_styles().size(), after_draw + 3);

  f.platform->window(f.handle)->simulate_active_status_change(false);
  // Lets work queued by the status change finish before the count is taken, so that it cannot be
  // mistaken for an effect of the moves.
  f.platform->dispatcher().run_until_parked();
  const std::size_t inactive = f.platform->cursor_styles().size();
  // These moves enter the first box and then the second, which did set a cursor while the window
  // was active.
  move(10);
  move(70);
  EXPECT_EQ(f.platform->cursor_styles().size(), inactive) << "an inactive window never sets it";
}

TEST(WindowControls, TheFirstRecordedAreaUnderThePointerAnswers) {
  WindowFixture f;
  f.draw([](Window& window, App&) {
    // The drag area covers x 0 to 200 and is recorded first. The close area covers its right end,
    // x 170 to 200, so a point such as (180, 10) lies in both.
    window.insert_window_control_hitbox(WindowControlArea::Drag,
                                        window.insert_hitbox(bounds(0, 0, 200, 30), HitboxBehavior::Normal));
    // Above the drag area, so the pointer hovers it only.
    window.insert_window_control_hitbox(WindowControlArea::Close,
                                        window.insert_hitbox(bounds(170, 0, 30, 30), HitboxBehavior::BlockMouseExceptScroll));
  });
  zuda::testing::TestWindow& native = *f.platform->window(f.handle);
  const auto move_to = [&](float x, float y) {
    f.send(f.handle, MouseMoveEvent{.position = point(x, y), .pressed_button = std::nullopt, .modifiers = {}});
  };
  move_to(180, 10);
  EXPECT_EQ(native.simulate_hit_test_window_control(), WindowControlArea::Drag)
      << "both are hit, hovered or not: the first recorded wins";
  move_to(20, 10);
  EXPECT_EQ(native.simulate_hit_test_window_control(), WindowControlArea::Drag);
  // y = 100 is below both 30-pixel-high areas, so no control answers.
  move_to(20, 100);
  EXPECT_EQ(native.simulate_hit_test_window_control(), std::nullopt);
}

//-----------------------------------------------------------------------------
// File drops
//-----------------------------------------------------------------------------

struct DropFixture : WindowFixture {
  // One entry for each event that reached the listener, written during the capture phase.
  std::vector<std::string> log;

  // The listener keeps this fixture's address, so the fixture must stay where it was built for as
  // long as events are sent.
  DropFixture() {
    draw([this](Window& window, App&) {
      window.on_any_mouse_event([this](util::AnyRef event, DispatchPhase phase, Window& window, App& app) {
        // The listener is called in both phases. Logging one of them keeps a single entry per
        // event.
        if (phase != DispatchPhase::Capture) return;
        // Drag state and activation count are read while the listener runs. That lets a test tell
        // whether a drag began or ended, or the application was activated, before or after the
        // listeners.
        log.push_back(fmt::format("{} {} activations {}", describe_pointer_event(event),
                                  app.active_drag() != nullptr ? "dragging" : "no drag",
                                  platform->activations().size()));
        (void)window;
      });
    });
  }

  window::DispatchEventResult drop(FileDropEvent::Kind kind) { return send(handle, FileDropEvent{std::move(kind)}); }

  // Copies the paths of the active drag, or gives nullopt when there is no drag or it carries
  // another type of value.
  std::optional<std::vector<std::filesystem::path>> dragged_paths() {
    return update([](AppManager& manager) -> std::optional<std::vector<std::filesystem::path>> {
      const app::Drag* drag = manager.app().active_drag();
      // The drag's value is type-erased, so its type id has to match before the cast below. A drag
      // holding an int would otherwise be read as paths.
      if (drag == nullptr || drag->value_type != xstd::TypeId::of<mouse::ExternalPaths>()) return std::nullopt;
      return static_cast<const mouse::ExternalPaths*>(drag->value.get())->paths;
    });
  }

  Point<Pixels> mouse() {
    return in_window([](Window& window, App&) { return window.mouse_position(); });
  }
};

TEST(FileDrops, AnEnteringDragStartsOneDragAndADropEndsItAfterTheListeners) {
  DropFixture f;
  // Leaves control recorded in the window, so the last check can show that the file events did not
  // overwrite it. The move's own log entry is cleared.
  f.send(f.handle, MouseMoveEvent{.position = point(1, 1), .pressed_button = std::nullopt, .modifiers = {.control = true}});
  f.log.clear();
  const mouse::ExternalPaths paths{{"/tmp/a.png", "/tmp/b.txt"}};

  // Listeners see the entering files as a move with the left button held, and the drag already
  // exists when they run.
  f.drop(FileDropEvent::Entered{point(10, 20), paths});
  EXPECT_EQ(f.dragged_paths(), paths.paths);
  f.drop(FileDropEvent::Entered{point(11, 21), mouse::ExternalPaths{{"/tmp/other"}}});
  EXPECT_EQ(f.dragged_paths(), paths.paths) << "an active drag is never replaced";
  EXPECT_EQ(f.mouse(), point(11, 21)) << "but the pointer follows";
  f.drop(FileDropEvent::Updated{point(12, 22)});
  EXPECT_EQ(f.mouse(), point(12, 22));
  // The offset is still the point where the drag entered. Neither the second enter at (11, 21) nor
  // the update to (12, 22) changed it.
  EXPECT_EQ(f.update([](AppManager& manager) { return manager.app().active_drag()->cursor_offset; }), point(10, 20));

  // Listeners get the drop as a left release with one click. The drag ends only after they have
  // run, so they can still read its value.
  const window::DispatchEventResult result = f.drop(FileDropEvent::Dropped{point(13, 23)});
  EXPECT_THAT(f.log, ElementsAre("move (10, 20) left dragging activations 0", "move (11, 21) left dragging activations 0",
                                 "move (12, 22) left dragging activations 0",
                                 "up (13, 23) left x1 dragging activations 1"))
      << "the application is activated before the drop's listeners, which still see the drag";
  EXPECT_THAT(f.platform->activations(), ElementsAre(true)) << "ignoring other applications";
  EXPECT_EQ(f.dragged_paths(), std::nullopt) << "the drop ended the drag";
  EXPECT_TRUE(result.propagate);
  EXPECT_EQ(f.in_window([](Window& window, App&) { return window.modifiers(); }), keyboard::Modifiers{.control = true})
      << "file drags never change the modifiers";
}

TEST(FileDrops, ADragThatLeavesIsGoneBeforeItsListenersRun) {
  DropFixture f;
  f.drop(FileDropEvent::Entered{point(10, 20), mouse::ExternalPaths{{"/tmp/a"}}});
  // Drops the entry made by entering, so that the exit's entry stands alone.
  f.log.clear();
  f.drop(FileDropEvent::Exited{});
  // Unlike the other kinds, an exit reaches listeners as the file event itself. "no drag" shows
  // that the drag was cleared before they ran.
  EXPECT_THAT(f.log, ElementsAre("drop exited no drag activations 0"));
  EXPECT_EQ(f.dragged_paths(), std::nullopt);
  // An exit carries no position, so the pointer stays where the files entered.
  EXPECT_EQ(f.mouse(), point(10, 20));
}

TEST(FileDrops, ADragBegunInTheApplicationIsLeftAlone) {
  DropFixture f;
  f.update([](AppManager& manager) {
    App& app = manager.app();
    // The payload is an int, so its type id tells this drag apart from one holding external paths.
    app.set_drag(app::Drag{.value = std::make_shared<const int>(7),
                           .value_type = xstd::TypeId::of<int>(),
                           .view = app.new_entity<RootView>([](Context<RootView>&) { return RootView{}; }),
                           .cursor_offset = {},
                           .cursor_style = std::nullopt});
  });
  // Entering starts a drag only when none is active. Had it replaced this one, the type below
  // would be that of the external paths.
  f.drop(FileDropEvent::Entered{point(10, 20), mouse::ExternalPaths{{"/tmp/a"}}});
  EXPECT_EQ(f.update([](AppManager& manager) { return manager.app().active_drag()->value_type; }),
            xstd::TypeId::of<int>());
}

//-----------------------------------------------------------------------------
// Focus on mouse down
//-----------------------------------------------------------------------------

TEST(FocusOnMouseDown, APressFocusesTheInnermostFocusableElementOnly) {
  // Runs with focus switched off as well, to show that a press is then still claimed although
  // nothing gains focus.
  for (const bool focus_enabled : {true, false}) {
    WindowFixture f;
    // The handles are made before the draw because the listeners registered there need them, and
    // the checks compare against the same ids.
    const auto [outer, inner] = f.update([](AppManager& manager) {
      return std::pair{manager.app().new_focus_handle(), manager.app().new_focus_handle()};
    });
    f.draw([&](Window& window, App&) {
      // The outer element registers first, so its bubble listener runs last.
      const hitbox::Hitbox outer_box = window.insert_hitbox(bounds(0, 0, 100, 100), HitboxBehavior::Normal);
      // The listener gets the hitbox id as well as the handle, which ties it to presses over that
      // box.
      window.on_any_mouse_event(window::focus_on_mouse_down(outer, outer_box.id));
      const hitbox::Hitbox inner_box = window.insert_hitbox(bounds(10, 10, 20, 20), HitboxBehavior::Normal);
      window.on_any_mouse_event(window::focus_on_mouse_down(inner, inner_box.id));
    });
    f.in_window([&](Window& window, App&) { window.set_focus_enabled(focus_enabled); });

    // (15, 15) lies in both boxes. The inner listener bubbles first, and the outer one running
    // after it must not take the focus over.
    const window::DispatchEventResult inside = f.send(f.handle, press_at(point(15, 15)));
    EXPECT_EQ(f.in_window([](Window& window, App&) { return window.focused(); }),
              focus_enabled ? std::optional(inner.focus_id()) : std::nullopt)
        << "focus enabled: " << focus_enabled;
    // Holds for both values of focus_enabled: preventing the default does not depend on focus
    // being moved.
    EXPECT_TRUE(inside.default_prevented) << "focus enabled: " << focus_enabled;

    if (focus_enabled) {
      // (80, 80) is outside the inner box, which ends at 30, so focus moves from the inner to the
      // outer handle. With focus off there would be nothing to move.
      f.send(f.handle, press_at(point(80, 80)));
      EXPECT_EQ(f.in_window([](Window& window, App&) { return window.focused(); }), outer.focus_id())
          << "only the outer element is under the pointer";
    }
  }
}

}  // namespace
}  // namespace zuda::tests
