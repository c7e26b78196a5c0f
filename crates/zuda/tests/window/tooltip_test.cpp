/*
 * Moves a tooltip through its states with mouse events, a clock the tests advance and explicit
 * redraws. A hover starts a timer, the timer builds the view, and the check made while the next
 * frame is prepainted keeps the tooltip or lets it go. The state sits in a shared cell that
 * outlives the frames, whereas the hitbox, the tooltip id and the mouse handlers are made anew in
 * each. The order of steps therefore matters: after the mouse leaves a shown tooltip, nothing
 * changes until a redraw.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pixel_bounds.h"
#include "window/window_fixture.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/testing/styled_test_element.h"
#include "zuda/tooltip/active_tooltip.h"

namespace zuda::tests {
namespace {

using namespace std::chrono_literals;
using dispatch::DispatchPhase;
using geometry::Bounds;
using geometry::Pixels;
using geometry::Point;
using geometry::px;
using tooltip::ActiveTooltip;
using window::Window;

// The tooltip's own view: a 40 × 20 box.
struct TipView {
  static constexpr std::string_view type_name = "zuda::tests::TipView";
  // A fixed size lets the tests state the tooltip's bounds exactly.
  zuda::testing::StyledTestElement render(Window&, Context<TipView>&) {
    style::Style style;
    style.size = {px(40.0f), px(20.0f)};
    return zuda::testing::StyledTestElement(style);
  }
};

// An element at (0, 0) 100 × 100 with a tooltip, the way an element's
// interactivity drives one: it files its tooltip while it prepaints and
// registers the mouse handlers while it paints.
struct TooltipFixture : WindowFixture {
  // Shared by the draw callback and the mouse handlers, and read directly by phase().
  tooltip::SharedActiveTooltip state = std::make_shared<tooltip::ActiveTooltipCell>();
  bool hoverable = false;
  bool builds_nothing = false;
  int builds = 0;
  const Bounds<Pixels> element{point(0, 0), {px(100.0f), px(100.0f)}};

  TooltipFixture(bool hoverable_tooltip = false, bool build_nothing = false)
      : hoverable(hoverable_tooltip), builds_nothing(build_nothing) {
    // The callback runs again on each redraw. The hitbox comes first because the callbacks copy
    // it, and the tooltip is filed before the handlers because they take its id.
    draw([this](Window& window, App&) {
      const hitbox::Hitbox hitbox = window.insert_hitbox(element, hitbox::HitboxBehavior::Normal);
      const std::optional<tooltip::TooltipId> id = tooltip::set_tooltip_on_window(state, window);
      tooltip::register_tooltip_mouse_handlers(state, id, callbacks(hitbox), window);
    });
  }

  tooltip::TooltipCallbacks callbacks(const hitbox::Hitbox& hitbox) {
    // Compares the mouse position with the element's rectangle directly, so this check needs no
    // hit test while the frame is still being built.
    const auto over_element = [this](const Window& window) {
      return hitbox::ContentMask{element}.contains(window.mouse_position());
    };
    return tooltip::TooltipCallbacks{
        .build = std::make_shared<const tooltip::TooltipCallbacks::Build>(
            [this](Window&, App& app) -> std::optional<tooltip::BuiltTooltip> {
              // Counted before the early return, so builds that answer nothing are included.
              ++builds;
              if (builds_nothing) return std::nullopt;
              return tooltip::BuiltTooltip{app.new_entity<TipView>([](Context<TipView>&) { return TipView{}; }),
                                           hoverable};
            }),
        .is_hovered = std::make_shared<const tooltip::TooltipCallbacks::IsHovered>(
            [hitbox](const Window& window) { return hitbox.is_hovered(window.mouse_hit_test()); }),
        .is_hovered_during_prepaint = std::make_shared<const tooltip::TooltipCallbacks::IsHovered>(over_element),
    };
  }

  void move_to(Point<Pixels> position) {
    send(handle, mouse::MouseMoveEvent{.position = position, .pressed_button = std::nullopt, .modifiers = {}});
  }
  void wait(std::chrono::milliseconds duration) { platform->dispatcher().advance_clock(duration); }
  void redraw() {
    in_window([](Window& window, App& app) { window.draw(app); });
  }
  bool dirty() {
    return in_window([](Window& window, App&) { return window.invalidator().is_dirty(); });
  }
  // Tells what the last frame drew, not the state: after the timer fires, the phase is already
  // "shown" while this stays empty until a redraw.
  std::optional<tooltip::TooltipBounds> shown() {
    return in_window([](Window& window, App&) { return window.shown_tooltip_bounds(); });
  }
  // "none", "show pending", "shown", "hide pending"
  std::string phase() {
    const auto current = state->borrow();
    if (!current->has_value()) return "none";
    // The numbers follow the order of the state variant's alternatives, so this switch must change
    // along with it.
    switch ((*current)->state.index()) {
      case 0: return "show pending";
      case 1: return "shown";
      default: return "hide pending";
    }
  }
  // Hovers the element's corner until its tooltip is shown and drawn; the
  // tooltip then reaches out of the element.
  void show() {
    // The tooltip opens one pixel right of and below the mouse, so it spans (91, 91) to (131, 111)
    // and passes the element's edge at 100.
    move_to(point(90, 90));
    wait(tooltip::kTooltipDelay);
    redraw();
  }
};

TEST(Tooltips, AShortHoverShowsNothingAndRefreshesNothing) {
  TooltipFixture f;
  f.move_to(point(10, 10));
  EXPECT_EQ(f.phase(), "show pending");
  f.wait(400ms);
  // 400 ms is short of the delay. Leaving now drops the pending state, and the 2 s that follow
  // build nothing.
  f.move_to(point(300, 300));
  EXPECT_EQ(f.phase(), "none");
  f.wait(2s);
  EXPECT_EQ(f.builds, 0);
  EXPECT_FALSE(f.dirty());
}

TEST(Tooltips, ACaptureMoveNeverStartsTheTimer) {
  TooltipFixture f;
  f.move_to(point(10, 10));
  f.in_window([&](Window& window, App& app) {
    // Uses the hitbox under the mouse, so the hover test would pass and only the capture phase
    // holds the timer back.
    const tooltip::TooltipCallbacks callbacks = f.callbacks(window.rendered_frame().hitboxes.front());
    // The mutable borrow ends with this statement, before the handler needs the cell itself.
    f.state->borrow_mut()->reset();  // what the bubble phase started
    tooltip::handle_tooltip_mouse_move(f.state, callbacks, DispatchPhase::Capture, window, app);
  });
  EXPECT_EQ(f.phase(), "none");
  f.wait(1s);
  EXPECT_EQ(f.builds, 0);
}

TEST(Tooltips, AHoverOfHalfASecondShowsTheTooltipByTheMouse) {
  TooltipFixture f;
  f.move_to(point(10, 10));
  // One millisecond short of the delay nothing is built; the next one completes it.
  f.wait(tooltip::kTooltipDelay - 1ms);
  EXPECT_EQ(f.builds, 0);
  f.wait(1ms);
  EXPECT_EQ(f.phase(), "shown");
  EXPECT_TRUE(f.dirty()) << "the window redraws with it";
  f.redraw();
  ASSERT_TRUE(f.shown());
  EXPECT_EQ(f.shown()->bounds, (Bounds<Pixels>{point(11, 11), {px(40.0f), px(20.0f)}}));

  const tooltip::TooltipId first = f.shown()->id;
  f.redraw();
  EXPECT_NE(f.shown()->id, first) << "each frame's request gets a new id";
  const tooltip::TooltipId current = f.shown()->id;
  const auto hovered = [&](tooltip::TooltipId id) {
    return f.in_window([id](Window& window, App&) { return id.is_hovered(window); });
  };
  EXPECT_FALSE(hovered(current)) << "the mouse is one pixel off the tooltip";
  // No redraw follows this move, as it would give the tooltip yet another id and make the current
  // one stale.
  f.move_to(point(11, 11));
  EXPECT_TRUE(hovered(current)) << "edges included";
  EXPECT_FALSE(hovered(first)) << "an earlier frame's id no longer matches";
}

TEST(Tooltips, AnOrdinaryTooltipGoesAtTheFirstFailingCheck) {
  TooltipFixture f;
  f.show();
  f.move_to(point(300, 300));
  EXPECT_EQ(f.phase(), "shown") << "mouse moves leave a shown tooltip to its check";
  // Prepainting finds the mouse outside the element, and a tooltip that is not hoverable goes
  // without a waiting time.
  f.redraw();
  EXPECT_EQ(f.phase(), "none");
  EXPECT_EQ(f.shown(), std::nullopt);
}

TEST(Tooltips, AHoverableTooltipStaysHalfASecondAndWhileThePointerIsOnIt) {
  for (const bool onto_tooltip : {false, true}) {
    TooltipFixture f(true);
    f.show();
    const Bounds<Pixels> tip = f.shown()->bounds;
    f.move_to(point(300, 300));
    // The failed check only starts the hide timer here, because this tooltip may still be reached
    // by the pointer.
    f.redraw();
    EXPECT_EQ(f.phase(), "hide pending");
    EXPECT_TRUE(f.shown()) << "still drawn while it waits";
    if (onto_tooltip) {
      // This is (121, 106): inside the tooltip but past the element's edge, so only the tooltip
      // itself can keep it open. The redraw then calls off the pending hide.
      f.move_to({tip.origin.x + px(30.0f), tip.origin.y + px(15.0f)});  // outside the element
      f.redraw();
      EXPECT_EQ(f.phase(), "shown");
    }
    f.wait(tooltip::kTooltipDelay);
    EXPECT_EQ(f.phase(), onto_tooltip ? "shown" : "none") << "onto the tooltip: " << onto_tooltip;
    // Hiding asks for a redraw; a tooltip that stays leaves the window as the last draw left it.
    EXPECT_EQ(f.dirty(), !onto_tooltip);
  }
}

TEST(Tooltips, APressOrScrollElsewhereClearsAnOrdinaryTooltipOnly) {
  struct Case {
    bool hoverable;
    bool on_tooltip;
    bool scroll;
    std::string after;
  };
  for (const Case& c : {Case{false, false, false, "none"}, Case{false, true, false, "shown"},
                        Case{true, false, false, "shown"}, Case{false, false, true, "none"},
                        Case{false, true, true, "shown"}}) {
    TooltipFixture f(c.hoverable);
    f.show();
    const Bounds<Pixels> tip = f.shown()->bounds;
    // (50, 50) is still over the element but off the tooltip, so the press or scroll is what
    // clears it, not the pointer leaving.
    const Point<Pixels> where =
        c.on_tooltip ? Point<Pixels>{tip.origin.x + px(30.0f), tip.origin.y + px(15.0f)} : point(50, 50);
    if (c.scroll) {
      f.send(f.handle, mouse::ScrollWheelEvent{.position = where, .delta = mouse::ScrollDelta::Pixels{}, .modifiers = {},
                                               .touch_phase = mouse::TouchPhase::Moved});
    } else {
      f.send(f.handle, mouse::MouseDownEvent{.button = mouse::MouseButton::Left, .position = where, .modifiers = {},
                                             .click_count = 1});
    }
    // Read without a redraw in between: the event handlers clear the state at once.
    EXPECT_EQ(f.phase(), c.after) << "hoverable " << c.hoverable << ", on the tooltip " << c.on_tooltip << ", scroll "
                                  << c.scroll;
  }
}

TEST(Tooltips, ABuildThatAnswersNothingLeavesNoneAndRefreshesOnce) {
  TooltipFixture f(false, true);
  f.move_to(point(10, 10));
  f.wait(tooltip::kTooltipDelay);
  EXPECT_EQ(f.builds, 1);
  EXPECT_EQ(f.phase(), "none");
  EXPECT_TRUE(f.dirty());
  f.redraw();
  // The mouse still rests on the element, but without a new move no timer starts, so the window
  // stays undisturbed.
  f.wait(2s);
  EXPECT_FALSE(f.dirty());
  EXPECT_EQ(f.shown(), std::nullopt);
}

}  // namespace
}  // namespace zuda::tests
