/*
 * Replays what one frame recorded into the frame after it, and checks which records are copied,
 * which are moved out of the old frame and which are worked out anew. A piece of drawing is
 * bounded by the window's indices before and after it; reuse_prepaint or reuse_paint then reads
 * that range from the rendered frame while the next one is being built. A range therefore belongs
 * to the frame it was recorded in and is taken again after a replay. The later tests compare the
 * same indices around a failed prepaint and draw an element that replays its content.
 */
#include <gtest/gtest.h>

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "window/paint_fixture.h"
#include "window/silent_input_handler.h"
#include "window/window_fixture.h"
#include "zuda/element/any_element.h"
#include "zuda/element/into_element.h"
#include "zuda/element/window_seam.h"
#include "zuda/input/input_handler.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/testing/test_window.h"
#include "zuda/testing/replay_test_element.h"
#include "zuda/testing/styled_test_element.h"

namespace zuda::tests {
namespace {

using element::ElementId;
using element::UniqueElementId;
using focus::FocusHandle;
using geometry::AvailableSpace;
using geometry::Pixels;
using geometry::px;
using hitbox::HitboxBehavior;
using style::Style;
using window::PaintMark;
using window::PaintRange;
using window::PrepaintMark;
using window::PrepaintRange;
using window::Window;
using zuda::testing::ReplayTestElement;
using zuda::testing::StyledTestElement;

constexpr color::Hsla kBlue{0.6f, 1.0f, 0.5f, 1.0f};

// The recording and the tests' own bumps share this key; a bump under another key would find no
// state.
const UniqueElementId kState({ElementId("state")});

// Requests an int state and stores one more than it saw; returns what it saw.
std::optional<int> bump(Window& window, const UniqueElementId& id) {
  // The first of the pair goes back to the caller and the second is stored. The first bump of a
  // key returns nullopt and stores 0 + 1 = 1; the next returns 1 and stores 2.
  return window.with_element_state<int>(id, [](std::optional<int> previous, Window&) {
    return std::pair(previous, previous.value_or(0) + 1);
  });
}

// The ranges hold positions in a frame's lists, not the records themselves, so they have a meaning
// just together with the frame that was being built when they were taken.
struct Output {
  PrepaintRange prepaint;
  PaintRange paint;
};

// A window and what one piece of its first frame recorded: in a dispatch
// node of its own, a hitbox, a tooltip request, a deferred draw, the focused
// handle and an element state while prepainting; a quad, a mouse listener, a
// cursor request, a tab stop and the element state again while painting.
struct ReuseFixture : WindowFixture {
  // This handle and the tip below are made by member initializers, which run before the
  // constructor body that focuses the one and draws with both.
  FocusHandle focused = update([](AppManager& manager) { return manager.app().new_focus_handle(); });
  Entity<RootView> tip = update([](AppManager& manager) {
    return manager.app().new_entity<RootView>([](Context<RootView>&) { return RootView{}; });
  });
  Output output;
  // Set by record, and compared later with the ids found in a replayed frame.
  hitbox::HitboxId hitbox_id = 0;

  ReuseFixture() {
    // The focus is given before the draw, so that the node recorded with this handle is the
    // focused one and the replay test can look for it in next.focus.
    in_window([&](Window& window, App&) { window.focus(focused); });
    draw([&](Window& window, App& app) { output = record(window, app); });
  }

  Output record(Window& window, App& app) {
    Output out;
    // Taken before the node is pushed, so that the node itself falls inside the range.
    out.prepaint.start = window.prepaint_index();
    window::push_dispatch_node(window);
    window.set_focus_handle(focused);
    hitbox_id = window.insert_hitbox(rect(10, 10, 40, 40), HitboxBehavior::Normal).id;
    window.next_frame().tooltip_requests.push_back(tooltip::TooltipRequest{{1}, {element::AnyView(tip), {}, nullptr}});
    // The deferred draw is made under a rendered view, whose id it records: the replay test
    // expects the tip's id as current_view.
    window.with_rendered_view(tip.entity_id(), [&](Window& window) {
      window.defer_draw(element::into_any_element(StyledTestElement(Style{})), {px(5), px(5)}, 1);
    });
    // This is the first use of the key in the window: it finds nothing and leaves 1.
    bump(window, kState);
    window::pop_dispatch_node(window);
    // The end is taken after the pop, so the range holds the node from its push to its pop.
    out.prepaint.end = window.prepaint_index();

    out.paint.start = window.paint_index();
    window.paint_quad({.bounds = rect(10, 10, 40, 40), .background = scene::Fill::from(kBlue)});
    window.on_any_mouse_event(dispatch::MouseListener([](auto&&...) {}));
    // The cursor request names the hitbox inserted while prepainting, so the paint half has to
    // come second.
    window.next_frame().cursor_styles.push_back({hitbox_id, style::CursorStyle{}});
    window.next_frame().tab_stops.insert(focused);
    // Finds the 1 left by the prepaint half and leaves 2, the number that the replay test reads
    // back.
    bump(window, kState);
    out.paint.end = window.paint_index();
    (void)app;
    return out;
  }
};

TEST(ReusePrepaint, AnEmptyRangeChangesNothing) {
  ReuseFixture f;
  f.draw([](Window& window, App&) {
    window::push_dispatch_node(window);
    window.insert_hitbox(rect(0, 0, 5, 5), HitboxBehavior::Normal);
    // With start equal to end a range covers nothing, wherever it lies. The marks are taken after
    // a node and a hitbox, so the lists are not empty when the replay runs.
    const PrepaintMark prepaint = window.prepaint_index();
    const PaintMark paint = window.paint_index();
    window.reuse_prepaint({prepaint, prepaint});
    window.reuse_paint({paint, paint});
    EXPECT_EQ(window.prepaint_index(), prepaint);
    EXPECT_EQ(window.paint_index(), paint);
    window::pop_dispatch_node(window);
  });
}

TEST(ReusePrepaint, ReplaysTheRecordsOfTheRangeIntoTheNextFrame) {
  ReuseFixture f;
  f.draw([&](Window& window, App&) {
    // Something else comes first this time, so every position moves.
    window.insert_hitbox(rect(0, 0, 5, 5), HitboxBehavior::Normal);
    window::push_dispatch_node(window);
    // Kept to check that the copied node hangs below whatever node is active at the replay, not
    // below its parent in the old tree.
    const dispatch::NodeIndex parent = *window.next_frame().dispatch_tree.active_node();
    // The hitbox was at position 0 in the rendered frame and lands at position 1 here, after the
    // one just inserted.
    window.reuse_prepaint(f.output.prepaint);
    window::pop_dispatch_node(window);

    const window::Frame& next = window.next_frame();
    const window::Frame& rendered = window.rendered_frame();
    // Hitboxes are copied with their ids: hover computed from them holds.
    ASSERT_EQ(next.hitboxes.size(), 2u);
    EXPECT_EQ(next.hitboxes[1].id, f.hitbox_id);
    EXPECT_EQ(next.hitboxes[1].bounds, rect(10, 10, 40, 40));
    // The tooltip request moved: only the next frame has it.
    ASSERT_EQ(next.tooltip_requests.size(), 1u);
    EXPECT_TRUE(next.tooltip_requests[0].has_value());
    EXPECT_FALSE(rendered.tooltip_requests[0].has_value());
    // The copied node has the focus, so the next frame keeps it.
    EXPECT_EQ(next.focus, f.focused.focus_id());
    const auto copied = next.dispatch_tree.focusable_node(f.focused.focus_id());
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(next.dispatch_tree.node(*copied)->parent, parent);
    // The deferred draw comes back without its element, under the copied node.
    ASSERT_EQ(next.deferred_draws.size(), 1u);
    const window::DeferredDraw& deferred = next.deferred_draws[0];
    EXPECT_FALSE(deferred.element.has_value());
    // This is the copy's index in the new tree. One more node was pushed first this time, so the
    // index from the old tree would not do.
    EXPECT_EQ(deferred.parent_node, *copied);
    EXPECT_EQ(deferred.current_view, f.tip.entity_id());
    EXPECT_EQ(deferred.priority, 1u);
    EXPECT_EQ(deferred.absolute_offset, (geometry::Point<geometry::Pixels>{px(5), px(5)}));
    // The key is listed again, so the state is carried over.
    EXPECT_EQ(next.accessed_element_states.back().id, kState);
  });
  // The recording frame bumped twice, from nothing to 1 and from 1 to 2. The replay ran no bump
  // but kept the state alive, so this one still sees 2.
  EXPECT_EQ(f.in_window([](Window& window, App&) { return bump(window, kState); }), 2);
  // Reused hitboxes answer hit tests under their old ids.
  f.in_window([&](Window& window, App&) {
    // The draw has ended, so the replayed frame is now the rendered one. (20, 20) lies in the box
    // from (10, 10) to (50, 50) but outside the 5 by 5 one, which leaves a single hit.
    const hitbox::MouseHitTest hit = window.rendered_frame().hit_test({px(20), px(20)});
    ASSERT_EQ(hit.ids.size(), 1u);
    EXPECT_EQ(hit.ids[0], f.hitbox_id);
  });
}

TEST(ReusePaint, ReplaysTheRecordsOfTheRangeWithFreshDrawOrders) {
  ReuseFixture f;
  f.draw([&](Window& window, App&) {
    window.paint_quad({.bounds = rect(0, 0, 100, 100), .background = scene::Fill::from(kBlue)});  // under the replayed one
    window.reuse_paint(f.output.paint);

    const window::Frame& next = window.next_frame();
    const window::Frame& rendered = window.rendered_frame();
    const auto quads = next.scene.quads();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[1].bounds, scaled_rect(10, 10, 40, 40));
    // The recorded quad came first in its own frame and had the order that the large quad has
    // here. Copied unchanged it would tie with that quad, although it is painted over it, so the
    // replay has to work out a new order.
    EXPECT_GT(quads[1].order, quads[0].order);
    EXPECT_EQ(rendered.scene.quads()[0].order, quads[0].order);  // it was first in its frame

    ASSERT_EQ(next.mouse_listeners.size(), 1u);
    EXPECT_TRUE(next.mouse_listeners[0].has_value());
    // The listener is moved rather than copied: its slot stays in the rendered frame's list but is
    // empty.
    EXPECT_FALSE(rendered.mouse_listeners[0].has_value());
    ASSERT_EQ(next.cursor_styles.size(), 1u);
    // The paint range alone is replayed, so the id is carried over as it was although this draw
    // inserts no hitbox.
    EXPECT_EQ(next.cursor_styles[0].hitbox_id, f.hitbox_id);
    EXPECT_EQ(next.tab_stops.operations().size(), 1u);
    EXPECT_EQ(next.accessed_element_states.back().id, kState);
  });
}

// An input handler of a box drawn at (10, 10): the input method's bounds of
// any range, and the last point it was asked about.
struct BoxInputHandler final : SilentInputHandler {
  // Shared with the test, because the handler itself is moved into the frame's list and the test
  // has no other way to read what it was asked.
  std::shared_ptr<std::optional<geometry::Point<Pixels>>> asked;

  explicit BoxInputHandler(std::shared_ptr<std::optional<geometry::Point<Pixels>>> asked) : asked(std::move(asked)) {}
  std::optional<geometry::Bounds<Pixels>> bounds_for_range(xstd::Range, Window&, App&) override {
    // Given in the place where the box was first painted. The handler knows nothing of later
    // moves, so the shift has to be added outside it.
    return rect(10, 10, 40, 20);
  }
  std::optional<std::size_t> character_index_for_point(geometry::Point<Pixels> point, Window&, App&) override {
    *asked = point;
    return 0;
  }
};

// Replayed moved over two frames, a mouse listener meets events and the
// pointer moved back by both moves, and the input method's rectangle moves
// forward by them while the points it asks about move back: each reads
// what it captured where it was painted.
TEST(ReusePaint, AMovedReplayTellsListenersAndInputHandlersHowFarTheirOutputMoved) {
  WindowFixture f;
  using Point = geometry::Point<Pixels>;
  const auto seen = std::make_shared<std::vector<Point>>();
  const auto asked = std::make_shared<std::optional<Point>>();
  PaintRange painted;
  f.draw([&](Window& window, App& app) {
    painted.start = window.paint_index();
    window.on_mouse_event<mouse::MouseDownEvent>(
        [seen](const mouse::MouseDownEvent& event, dispatch::DispatchPhase phase, Window& window, App&) {
          // The expected list has one pair of points for one event, so the listener answers in a
          // single phase.
          if (phase != dispatch::DispatchPhase::Bubble) return;
          seen->push_back(event.position);
          // The window's pointer is logged beside the event's own position, because a listener may
          // read either and the two have to agree.
          seen->push_back(window.mouse_position());
        });
    // Added between the two indices, so that a replay takes the handler along with the listener.
    window.next_frame().input_handlers.emplace_back(
        input::PlatformInputHandler{window.downgrade(app).input_entry(), std::make_unique<BoxInputHandler>(asked)});
    painted.end = window.paint_index();
  });
  const geometry::Bounds<Pixels> clip = rect(0, 0, 800, 600);
  // The moves add up: (0, 20) and then (5, 0) leave the output (5, 20) away from where it was
  // painted.
  for (const Point offset : {Point{px(0), px(20)}, Point{px(5), px(0)}}) {
    f.draw([&](Window& window, App&) {
      // The second replay reads the frame made by the first one, so the range is taken again
      // around the replay instead of keeping the positions of the original frame.
      const PaintMark start = window.paint_index();
      window.reuse_paint(painted, geometry::Move<Pixels>{offset, clip, clip});
      painted = {start, window.paint_index()};
    });
  }

  f.in_window([](Window& window, App& app) {
    (void)window.dispatch_event(mouse::MouseDownEvent{.button = mouse::MouseButton::Left,
                                                      .position = {px(30), px(50)},
                                                      .modifiers = {},
                                                      .click_count = 1,
                                                      .first_mouse = false},
                                app);
    EXPECT_EQ(window.mouse_position(), (Point{px(30), px(50)})) << "outside the listener, the pointer as it is";
  });
  // (30, 50) less the total move of (5, 20) is (25, 30), once for the event and once for the
  // window's pointer.
  EXPECT_EQ(*seen, (std::vector<Point>{{px(25), px(30)}, {px(25), px(30)}}));

  testing::TestWindow& native = *f.platform->window(f.handle);
  const auto bounds =
      native.simulate_input_method([](input::PlatformInputHandler& handler) { return handler.bounds_for_range({0, 1}); });
  ASSERT_TRUE(bounds.has_value()) << "the frame gave the platform its input handler";
  // The bounds go forward: (10, 10) plus (5, 20) is (15, 30), and the size stays 40 by 20.
  EXPECT_EQ(*bounds, rect(15, 30, 40, 20));
  (void)native.simulate_input_method(
      [](input::PlatformInputHandler& handler) { return handler.character_index_for_point({px(30), px(50)}); });
  // The point goes the other way: (30, 50) less (5, 20) is (25, 30), in the handler's own
  // coordinates.
  EXPECT_EQ(*asked, (Point{px(25), px(30)}));
}

// The fixture's frame has one hitbox and one mouse listener, so moving an end from 1 to 2 reaches
// one past the list. A bad range ends the program instead of being cut to fit.
TEST(ReuseDeathTest, ARangeBeyondTheRenderedFrameStops) {
  ReuseFixture f;
  PrepaintRange prepaint = f.output.prepaint;
  ++prepaint.end.hitboxes;
  PaintRange paint = f.output.paint;
  ++paint.end.mouse_listeners;
  // EXPECT_DEATH runs its statement in a child process, so the fixture is unchanged here and
  // serves the second check too.
  EXPECT_DEATH(f.in_window([&](Window& window, App&) { window.reuse_prepaint(prepaint); }),
               "reuse of hitboxes 0..2 is outside the rendered frame's 1");
  EXPECT_DEATH(f.in_window([&](Window& window, App&) { window.reuse_paint(paint); }),
               "reuse of mouse listeners 0..2 is outside the rendered frame's 1");
}

//-----------------------------------------------------------------------------
// transact
//-----------------------------------------------------------------------------

// What a prepaint records that transact undoes, and what it leaves.
struct Counts {
  // The mark covers the lists that transact winds back; the two sizes after it belong to painting
  // and keep what was added.
  PrepaintMark prepaint;
  std::size_t paint_operations;
  std::size_t mouse_listeners;

  explicit Counts(const Window& window)
      : prepaint(window.prepaint_index()),
        paint_operations(window.next_frame().scene.paint_operations().size()),
        mouse_listeners(window.next_frame().mouse_listeners.size()) {}
};

TEST(Transact, AFailingClosureLeavesThePrepaintRecordsAsTheyWere) {
  // The succeeding run proves that the closure really adds these records. Without it, the
  // unchanged counts of the failing run could also mean that nothing was recorded.
  for (const bool fails : {true, false}) {
    PaintFixture f;
    f.in_window([&](Window& window, App& app) {
      const entity::EntityId view = new_counter(app).entity_id();
      window::push_dispatch_node(window);
      const Counts before(window);
      const std::expected<void, std::string> result = window.transact([&](Window& window) -> std::expected<void, std::string> {
        for (int i = 0; i < 3; ++i) window.insert_hitbox(rect(0, 0, 10, 10), HitboxBehavior::Normal);
        window.with_rendered_view(view, [](Window& window) {
          window.defer_draw(element::into_any_element(StyledTestElement(Style{})), {}, 0);
        });
        window.next_frame().tooltip_requests.emplace_back();
        bump(window, kState);
        // A laid-out text: a dispatch node and a line layout.
        element::AnyElement text = element::into_any_element(StyledTestElement(Style{}).child("scroll here"));
        (void)text.layout_as_root(AvailableSpace::definite_size({px(200), px(40)}), window, app);
        (void)text.prepaint_at({}, window, app);
        // Never undone: a scene operation and a listener.
        window.paint_quad({.bounds = rect(0, 0, 10, 10), .background = scene::Fill::from(kBlue)});
        window.on_any_mouse_event(dispatch::MouseListener([](auto&&...) {}));
        // The failure comes last, when the lists have already grown, so there is something of each
        // kind to undo.
        if (fails) return std::unexpected("autoscroll");
        return {};
      });
      EXPECT_EQ(result.has_value(), !fails);
      const Counts after(window);
      // One entry for each thing the closure records: three hitboxes, one tooltip request, one
      // deferred draw, two nodes, one state access and one line layout.
      const PrepaintMark grown{before.prepaint.hitboxes + 3,
                               before.prepaint.tooltip_requests + 1,
                               before.prepaint.deferred_draws + 1,
                               before.prepaint.dispatch_nodes + 2,  // the box and its text
                               before.prepaint.accessed_element_states + 1,
                               before.prepaint.line_layouts + 1};
      EXPECT_EQ(after.prepaint, fails ? before.prepaint : grown) << fails;
      EXPECT_EQ(after.paint_operations, before.paint_operations + 1) << fails;
      EXPECT_EQ(after.mouse_listeners, before.mouse_listeners + 1) << fails;
      window::pop_dispatch_node(window);
    });
  }
}

//-----------------------------------------------------------------------------
// The replaying element
//-----------------------------------------------------------------------------

TEST(ReplayTestElement, ReplayedForAFrameItKeepsTheStatesOfItsContent) {
  WindowFixture f;
  // Counts real runs of the content's prepaint. A replayed frame leaves both this and seen as they
  // were.
  int content_prepaints = 0;
  std::optional<int> seen;
  // The returned closure outlives this call, so it takes replay by value; the locals it takes by
  // reference live until the test ends.
  const auto frame = [&](bool replay) {
    return [&, replay](Window& window, App& app) {
      Style box;
      box.size = {px(40), px(40)};
      Style content_style;
      content_style.background = kBlue;
      content_style.size = {px(40), px(40)};
      // The content is built for a replayed frame as well, but its on_prepaint is not called then.
      element::AnyElement content = element::into_any_element(
          StyledTestElement(content_style)
              .id(ElementId("inner"))
              .on_prepaint([&](const UniqueElementId* id, const auto& bounds, Window& window, App&) {
                ++content_prepaints;
                // The state is stored under the content's own id, so the last frame finds it again
                // by building the same tree with the same ids.
                seen = bump(window, *id);
                window.insert_hitbox(bounds, HitboxBehavior::Normal);
              }));
      element::AnyElement root = element::into_any_element(
          StyledTestElement(Style{}).id(ElementId("root")).child(ReplayTestElement(ElementId("cached"), box, replay, std::move(content))));
      (void)root.layout_as_root(AvailableSpace::definite_size({px(100), px(100)}), window, app);
      (void)root.prepaint_at({}, window, app);
      root.paint(window, app);
    };
  };
  f.draw(frame(false));
  EXPECT_EQ(seen, std::nullopt);
  // The second round replays a frame that was itself replayed, so the element has to renew its
  // ranges at each replay.
  for (int replayed = 0; replayed < 2; ++replayed) {
    f.draw(frame(true));
    EXPECT_EQ(content_prepaints, 1);
    f.in_window([](Window& window, App&) {
      // The content's box and hitbox, from the replayed ranges.
      EXPECT_EQ(window.rendered_frame().scene.quads().size(), 1u);
      EXPECT_EQ(window.rendered_frame().hitboxes.size(), 1u);
    });
  }
  // The first frame stored 1 and the two replays only carried it over. Had either dropped the
  // state, seen would be nullopt here.
  f.draw(frame(false));
  EXPECT_EQ(content_prepaints, 2);
  EXPECT_EQ(seen, 1);  // what the content kept three frames ago
}

}  // namespace
}  // namespace zuda::tests
