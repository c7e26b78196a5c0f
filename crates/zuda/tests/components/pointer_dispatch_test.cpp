/*
 * Plays pointer, wheel and key input into a test window and checks which handlers run, in what
 * order, and what gets painted. A PointerScenario takes a callback that rebuilds the boxes for a
 * draw; the callback captures the test's locals by reference, so handlers count into them and a
 * changed local shows up at the next redraw. State that must last between frames belongs to boxes
 * with an id, to focus handles or to scroll handles. Most boxes are children of a shared page,
 * whose own listeners run after theirs and so show whether an event was stopped.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "xlog/testing/log_capture.h"
#include "zuda/components/div.h"
#include "zuda/mouse/click_event.h"
#include "zuda/mouse/drag_move_event.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/styled_test_element.h"
#include "zuda/window/window.h"

namespace pointer_dispatch_actions {
// The first argument becomes the prefix of the action names: the death test below expects to read
// pointer_dispatch_test::Dismiss.
ZUDA_ACTIONS(pointer_dispatch_test, Confirm, Dismiss)
}

namespace zuda::tests {
namespace {

using components::Div;
using geometry::Pixels;
using geometry::px;
using mouse::MouseButton;
using pointer_dispatch_actions::Confirm;
using pointer_dispatch_actions::Dismiss;
using window::Window;
using zuda::testing::box_at;
using zuda::testing::PointerScenario;

// The fills differ in lightness alone, and comparing a painted colour with them tells which style
// was applied.
constexpr color::Hsla kIdleFill{0.3f, 0.5f, 0.5f, 1.0f};
constexpr color::Hsla kPressedFill{0.3f, 0.5f, 0.2f, 1.0f};

// What the drags of these tests carry.
struct DraggedCard {
  static constexpr std::string_view type_name = "zuda::tests::DraggedCard";
  int id = 0;
};
// No source here drags this type. It serves listeners that must stay silent while a DraggedCard is
// being dragged.
struct DraggedFile {
  static constexpr std::string_view type_name = "zuda::tests::DraggedFile";
};

// What a drag shows under the pointer.
struct CardPreview {
  static constexpr std::string_view type_name = "zuda::tests::CardPreview";
  xstd::SharedString render(Window&, Context<CardPreview>&) { return "card"; }
};

// The `const auto&` parameter makes this a template, so on_drag() is given
// card_preview<DraggedCard> for the type it carries. The dragged value is ignored, and a new
// preview entity is made on each call.
Entity<CardPreview> card_preview(const auto&, geometry::Point<Pixels>, Window&, App& app) {
  return app.new_entity<CardPreview>([](auto&) { return CardPreview{}; });
}

// The page every scenario renders its boxes on: 400 × 300 at the origin.
Div page() { return box_at(0, 0, 400, 300); }

// A box at (`x`, `y`) with an id, so it keeps its pointer state.
Div stateful_box(xstd::SharedString id, float x, float y, float width, float height) {
  Div box = box_at(x, y, width, height);
  box.interactivity().element_id = element::ElementId(std::move(id));
  return box;
}

// Asks the app and not a box, because a drag belongs to the app as a whole and outlasts the frame
// in which it began.
bool dragging(PointerScenario& scenario) {
  return scenario.update([](Window&, App& app) { return app.active_drag() != nullptr; });
}

// The fill of the first quad painted (the only box with a background).
color::Hsla first_fill(PointerScenario& scenario) {
  return scenario.update([](Window& window, App&) { return window.rendered_frame().scene.quads().front().fill.color; });
}

// The limit is exclusive: exactly 2.0 px from the press is still a click and 2.1 px is not.
// Distance alone does not cancel a click, as the last case shows: with no drag to start, the same
// 2.1 px still ends in one.
TEST(PointerDispatch, APressIsAClickUnlessItMovesMoreThanTwoPixelsFromADragSource) {
  const struct {
    const char* name;
    bool drag_source;
    float moved;
    int clicks;
    bool drags;
  } cases[] = {
      {"2.0 px: a click", false, 2.0f, 1, false},
      {"2.0 px from a drag source: a click", true, 2.0f, 1, false},
      {"2.1 px from a drag source: a drag and no click", true, 2.1f, 0, true},
      {"2.1 px with nothing to drag: still a click", false, 2.1f, 1, false},
  };
  for (const auto& c : cases) {
    int clicks = 0;
    int page_moves = 0;
    PointerScenario scenario([&](Window&, App&) {
      Div target = stateful_box("target", 10, 10, 100, 100);
      target.interactivity().on_click([&clicks](const mouse::ClickEvent&, Window&, App&) { ++clicks; });
      if (c.drag_source) target.interactivity().on_drag(DraggedCard{1}, card_preview<DraggedCard>);
      // The page's move listener bubbles after the target's.
      Div on_page = page();
      on_page.interactivity().on_mouse_move(
          [&page_moves](const mouse::MouseMoveEvent&, Window&, App&) { ++page_moves; });
      return std::move(on_page).child(std::move(target));
    });
    scenario.press(50, 50);
    scenario.move_to(50 + c.moved, 50, MouseButton::Left);
    // Has to be asked before the release, which ends the drag.
    EXPECT_EQ(dragging(scenario), c.drags) << c.name;
    // The page hears an ordinary move once. It hears nothing of the move that turns a press into a
    // drag, because the target stops that event while it bubbles.
    EXPECT_EQ(page_moves, c.drags ? 0 : 1) << c.name << ": the move that starts a drag goes no further";
    scenario.release(50 + c.moved, 50);
    EXPECT_EQ(clicks, c.clicks) << c.name;
  }
}

// The target covers 10 to 110 on both axes, so (300, 250) is outside it but still on the page. A
// press lives until the next release, wherever that happens, and the second release over the
// target must find nothing left of it.
TEST(PointerDispatch, AReleaseOutsideDropsThePressAndARightPressOnlyShowsThePressedLook) {
  std::vector<std::size_t> clicks;
  PointerScenario scenario([&](Window&, App&) {
    Div target = stateful_box("target", 10, 10, 100, 100).bg(kIdleFill);
    target.interactivity().active_style = components::StyleBox(style::StyleRefinement{}.bg(kPressedFill));
    // Stores the click count and not just a tally, so the last check covers two things at once:
    // one click was heard, and its count was 1 in spite of the presses before it.
    target.interactivity().on_click(
        [&clicks](const mouse::ClickEvent& click, Window&, App&) { clicks.push_back(click.click_count()); });
    return page().child(std::move(target));
  });

  scenario.press(50, 50);
  EXPECT_EQ(first_fill(scenario), kPressedFill);
  scenario.release(300, 250);
  scenario.release(50, 50);
  EXPECT_TRUE(clicks.empty()) << "the press ended outside, and a later release has none to complete";
  EXPECT_EQ(first_fill(scenario), kIdleFill);

  // The right button changes the look in the same way as the left one, but its release must not
  // reach the click handler.
  scenario.press(50, 50, MouseButton::Right);
  EXPECT_EQ(first_fill(scenario), kPressedFill);
  scenario.release(50, 50, MouseButton::Right);
  EXPECT_TRUE(clicks.empty());
  EXPECT_EQ(first_fill(scenario), kIdleFill);

  scenario.click(50, 50);
  EXPECT_EQ(clicks, std::vector<std::size_t>{1});
}

// Input faster than frames: a press, its release and a move away all reach
// the window before it draws again, as a quick click does on a busy screen.
TEST(PointerDispatch, APressReleasedBeforeTheNextFrameLeavesNoPressedLook) {
  // Lies between the idle and the pressed lightness, so that a leftover pressed look cannot be
  // mistaken for a hover.
  constexpr color::Hsla kHoveredFill{0.3f, 0.5f, 0.35f, 1.0f};
  // The events are built by hand because the scenario's own press() and release() are followed by
  // a drawn frame, as the colour checks in the test above rely on. Here no frame may come in
  // between.
  const auto press = [](MouseButton button) {
    return mouse::MouseDownEvent{
        .button = button, .position = {px(50), px(50)}, .modifiers = {}, .click_count = 1, .first_mouse = false};
  };
  const auto release = [](MouseButton button) {
    return mouse::MouseUpEvent{.button = button, .position = {px(50), px(50)}, .modifiers = {}, .click_count = 1};
  };
  const mouse::MouseMoveEvent away{.position = {px(300), px(250)}, .pressed_button = std::nullopt, .modifiers = {}};
  const struct {
    const char* name;
    MouseButton button;
    bool moves_away;
    color::Hsla fill;
    int clicks;
  } cases[] = {
      {"a click, the pointer still over it: hovered", MouseButton::Left, false, kHoveredFill, 1},
      {"a click, then the pointer away: idle", MouseButton::Left, true, kIdleFill, 1},
      {"a right press and release: hovered", MouseButton::Right, false, kHoveredFill, 0},
  };
  for (const auto& c : cases) {
    int clicks = 0;
    PointerScenario scenario([&](Window&, App&) {
      Div target = stateful_box("target", 10, 10, 100, 100).bg(kIdleFill);
      target.interactivity().hover_style = components::StyleBox(style::StyleRefinement{}.bg(kHoveredFill));
      target.interactivity().active_style = components::StyleBox(style::StyleRefinement{}.bg(kPressedFill));
      target.interactivity().on_click([&clicks](const mouse::ClickEvent&, Window&, App&) { ++clicks; });
      return page().child(std::move(target));
    });
    // Starts from a drawn hover. The press then arrives at a frame that already knows the pointer
    // is over the target.
    scenario.move_to(50, 50);
    ASSERT_EQ(first_fill(scenario), kHoveredFill) << c.name;

    (void)scenario.native().simulate_input(press(c.button));
    (void)scenario.native().simulate_input(release(c.button));
    if (c.moves_away) (void)scenario.native().simulate_input(away);
    // The one draw after the whole sequence. It must show the state left by the last event:
    // hovered if the pointer stayed, idle if it went to (300, 250), and pressed in neither case.
    scenario.frame();
    EXPECT_EQ(first_fill(scenario), c.fill) << c.name;
    EXPECT_EQ(clicks, c.clicks) << c.name;
  }
}

// Content that moves while the pointer rests: each frame's hit test says
// what is under the pointer, whatever the last move found.
TEST(PointerDispatch, HoverFollowsContentThatSlidesUnderAStillPointer) {
  constexpr color::Hsla kHoveredFill{0.3f, 0.5f, 0.35f, 1.0f};
  // Captured by reference, so assigning it and redrawing is what moves the box.
  float left = 10;
  PointerScenario scenario([&](Window&, App&) {
    Div target = stateful_box("target", left, 10, 100, 100).bg(kIdleFill);
    target.interactivity().hover_style = components::StyleBox(style::StyleRefinement{}.bg(kHoveredFill));
    return page().child(std::move(target));
  });
  const auto slide_to = [&](float to) {
    left = to;
    scenario.redraw();
  };
  scenario.move_to(200, 50);
  ASSERT_EQ(first_fill(scenario), kIdleFill);
  slide_to(150);
  EXPECT_EQ(first_fill(scenario), kHoveredFill) << "slid under the pointer";
  slide_to(10);
  EXPECT_EQ(first_fill(scenario), kIdleFill) << "slid away";
  scenario.move_to(50, 50);
  ASSERT_EQ(first_fill(scenario), kHoveredFill);
  slide_to(300);
  EXPECT_EQ(first_fill(scenario), kIdleFill) << "slid away from where the pointer last moved over it";
}

// The inner box spans 50 to 100 inside an outer one of 0 to 200. A press at (60, 60) is over both,
// and the outer box must not take the focus after the inner one got it. At (10, 10) the outer box
// is the sole candidate.
TEST(PointerDispatch, APressFocusesTheInnermostFocusableBoxOnly) {
  std::optional<focus::FocusHandle> outer;
  std::optional<focus::FocusHandle> inner;
  PointerScenario scenario([&](Window&, App&) {
    // The first draw can come before the handles exist, as making them needs the app. The page
    // stays bare until update() has set both and redraw() has rebuilt it.
    if (!outer) return page();
    return page().child(box_at(0, 0, 200, 200).focusable(*outer).child(box_at(50, 50, 50, 50).focusable(*inner)));
  });
  scenario.update([&](Window&, App& app) {
    outer = app.new_focus_handle();
    inner = app.new_focus_handle();
  });
  scenario.redraw();
  const auto focused = [&] { return scenario.update([](Window& window, App&) { return window.focused(); }); };

  scenario.press(60, 60);
  EXPECT_EQ(focused(), inner->focus_id());
  scenario.press(10, 10);
  EXPECT_EQ(focused(), outer->focus_id());
}

// The page's release listener tells three outcomes apart. It sees a live drag when the type did
// not match, no drag when the drop was refused, and does not run at all when the drop was taken,
// because the target then stops the event.
TEST(PointerDispatch, ADropNeedsTheDraggedTypeAndEndsTheDragEvenWhenRefused) {
  const struct {
    const char* name;
    xstd::TypeId listens_for;
    std::optional<bool> can_drop;
    std::vector<int> dropped;
    // What the page's release listener saw of the drag; none when the
    // release did not reach it.
    std::optional<bool> later_listener_sees_the_drag;
  } cases[] = {
      {"another type: not called, the drag goes on", xstd::TypeId::of<DraggedFile>(), std::nullopt, {}, true},
      {"refused: not called, the drag ends", xstd::TypeId::of<DraggedCard>(), false, {}, false},
      {"accepted: called, the drag ends and the release goes no further", xstd::TypeId::of<DraggedCard>(), true,
       {7}, std::nullopt},
      {"no predicate: called, and the release goes no further", xstd::TypeId::of<DraggedCard>(), std::nullopt, {7},
       std::nullopt},
  };
  for (const auto& c : cases) {
    std::vector<int> dropped;
    std::optional<bool> later_saw_drag;
    PointerScenario scenario([&](Window&, App&) {
      Div source = stateful_box("source", 10, 10, 50, 50);
      source.interactivity().on_drag(DraggedCard{7}, card_preview<DraggedCard>);
      Div target = box_at(200, 10, 100, 100);
      // Added as a raw record and not through a typed helper, since the type to listen for comes
      // from the table at run time.
      target.interactivity().drop_listeners.push_back(components::DropListener{
          c.listens_for,
          components::share_listener<void(const components::DraggedValue&, Window&, App&)>(
              [&dropped](const components::DraggedValue& value, Window&, App&) {
                // The value arrives without its type. The cast is valid because the source of
                // these scenarios carries a DraggedCard, and 7 is the id it was given.
                dropped.push_back(static_cast<const DraggedCard*>(value.get())->id);
              }),
      });
      // An empty `can_drop` leaves the predicate unset, which must behave like one that returns
      // true.
      if (c.can_drop) {
        target.interactivity().can_drop_predicate =
            components::share_listener<bool(const components::DraggedValue&, Window&, App&)>(
                [allow = *c.can_drop](const components::DraggedValue&, Window&, App&) { return allow; });
      }
      // The page's release listener bubbles after the target's.
      Div on_page = page();
      on_page.interactivity().on_mouse_up(MouseButton::Left, [&later_saw_drag](const mouse::MouseUpEvent&, Window&,
                                                                              App& app) {
        later_saw_drag = app.active_drag() != nullptr;
      });
      return std::move(on_page).child(std::move(source)).child(std::move(target));
    });
    // Goes from inside the source, which spans 10 to 60, to a point inside the target, which spans
    // 200 to 300 across and 10 to 110 down.
    scenario.drag({px(30), px(30)}, {px(250), px(50)});
    EXPECT_EQ(dropped, c.dropped) << c.name;
    EXPECT_EQ(later_saw_drag, c.later_listener_sees_the_drag) << c.name;
    EXPECT_FALSE(dragging(scenario)) << c.name << ": the window ends every drag on a release";
  }
}

// The listener is told about changes, not about every move, so the recorded values alternate.
// Moving 1 px with the button down stays below the drag limit, yet the hover already ends there.
// It returns with the first move after the release.
TEST(PointerDispatch, APendingPressOrADragIsNotAHover) {
  std::vector<bool> told;
  PointerScenario scenario([&](Window&, App&) {
    Div target = stateful_box("target", 10, 10, 100, 100);
    target.interactivity().on_click([](auto&&...) {});
    target.interactivity().on_drag(DraggedCard{}, card_preview<DraggedCard>);
    target.interactivity().hover_listener = components::share_listener<void(bool, Window&, App&)>(
        [&told](bool hovered, Window&, App&) { told.push_back(hovered); });
    return page().child(std::move(target));
  });

  scenario.move_to(50, 50);
  scenario.press(50, 50);
  scenario.move_to(51, 50, MouseButton::Left);
  scenario.release(51, 50);
  scenario.move_to(52, 50);
  EXPECT_EQ(told, (std::vector{true, false, true})) << "a pending press";

  // The pointer is still over the target and the last value told was true, so the next one
  // recorded has to be false.
  told.clear();
  scenario.press(52, 50);
  // 18 px from the press, well past the limit, so this starts the drag. The next move, still
  // dragging, must not report another change.
  scenario.move_to(70, 50, MouseButton::Left);
  ASSERT_TRUE(dragging(scenario));
  scenario.move_to(71, 50, MouseButton::Left);
  scenario.release(71, 50);
  scenario.move_to(72, 50);
  EXPECT_EQ(told, (std::vector{false, true})) << "a drag";
}

// Offsets are negative when the content has moved up or left. Unless concurrent scrolling is
// allowed, the larger part of the delta wins and the other is dropped, so (-3, -4) scrolls by -4
// vertically. A container that scrolls on one axis applies a sideways delta to that axis, unless
// it is restricted to its own.
TEST(PointerDispatch, TheWheelScrollsAlongTheAxesTheContainerAllows) {
  using Delta = mouse::ScrollDelta;
  const struct {
    const char* name;
    bool x_scrolls;
    bool y_scrolls;
    bool restrict_to_axis;
    bool concurrent;
    Delta delta;
    geometry::Point<Pixels> offset;
  } cases[] = {
      {"3 lines of 20 px down a list", false, true, false, false, Delta::Lines{0.0f, -3.0f}, {px(0), px(-60)}},
      {"a sideways wheel scrolls a list", false, true, false, false, Delta::Pixels{px(-30), px(0)}, {px(0), px(-30)}},
      {"unless restricted to its axis", false, true, true, false, Delta::Pixels{px(-30), px(0)}, {px(0), px(0)}},
      {"(3, 4): only the larger, vertically", true, true, false, false, Delta::Pixels{px(-3), px(-4)}, {px(0), px(-4)}},
      {"(4, 4): a tie goes vertically", true, true, false, false, Delta::Pixels{px(-4), px(-4)}, {px(0), px(-4)}},
      {"(4, 3): horizontally", true, true, false, false, Delta::Pixels{px(-4), px(-3)}, {px(-4), px(0)}},
      {"concurrent: both", true, true, false, true, Delta::Pixels{px(-4), px(-3)}, {px(-4), px(-3)}},
  };
  for (const auto& c : cases) {
    // The container is given a copy of this handle during the draw, and the offset is read back
    // here, so copies share one scroll position. It also has to live outside the callback to last
    // from frame to frame.
    const components::ScrollHandle handle;
    PointerScenario scenario([&](Window&, App&) {
      // 1,000 px of content in a box of 100 leaves 900 px to scroll either way, far more than the
      // deltas in the table, so clamping plays no part in the results.
      Div list = box_at(0, 0, 100, 100).child(zuda::testing::sized_box(1000, 1000));
      style::StyleRefinement& style = list.style();
      if (c.x_scrolls) style.overflow.x = style::Overflow::Scroll;
      if (c.y_scrolls) style.overflow.y = style::Overflow::Scroll;
      style.restrict_scroll_to_axis = c.restrict_to_axis;
      style.allow_concurrent_scroll = c.concurrent;
      style::TextStyleRefinement text;
      // A wheel that reports lines is converted with the container's line height. Fixing it at 20
      // px turns 3 lines into 60 px.
      text.line_height = geometry::DefiniteLength(px(20));
      style.text = text;
      list.interactivity().scroll_handle = handle;
      return page().child(std::move(list));
    });
    scenario.scroll(50, 50, c.delta);
    EXPECT_EQ(handle.offset(), c.offset) << c.name;
  }
}

// The pointer is over both containers and both have room to scroll: 900 px in the inner one and
// 800 in the outer. The inner one must not keep the wheel event to itself, so both end at -10.
TEST(PointerDispatch, TheWheelScrollsEveryContainerUnderThePointer) {
  const components::ScrollHandle outer;
  const components::ScrollHandle inner;
  PointerScenario scenario([&](Window&, App&) {
    const auto scrolling = [](Div box, const components::ScrollHandle& handle) {
      box.style().overflow.y = style::Overflow::Scroll;
      box.interactivity().scroll_handle = handle;
      return box;
    };
    Div inner_list = scrolling(box_at(0, 0, 100, 100).child(zuda::testing::sized_box(100, 1000)), inner);
    return page().child(scrolling(box_at(0, 0, 200, 200), outer)
                            .child(std::move(inner_list))
                            .child(zuda::testing::sized_box(200, 1000)));
  });
  scenario.scroll(50, 50, mouse::ScrollDelta::Pixels{px(0), px(-10)});
  EXPECT_EQ(inner.offset().y, px(-10));
  EXPECT_EQ(outer.offset().y, px(-10));
}

//-----------------------------------------------------------------------------
// Registration
//-----------------------------------------------------------------------------

TEST(PointerRegistration, ClickHandlersRunInOrderAndPressHandlersByButton) {
  const struct {
    MouseButton button;
    int left_presses;
    int any_presses;
    std::vector<std::string> clicks;
  } cases[] = {
      {MouseButton::Left, 1, 1, {"first", "second"}}, {MouseButton::Right, 0, 1, {}},
      {MouseButton::Middle, 0, 1, {}},                {MouseButton::Back, 0, 1, {}},
      {MouseButton::Forward, 0, 1, {}},
  };
  for (const auto& c : cases) {
    int left_presses = 0;
    int any_presses = 0;
    std::vector<std::string> clicks;
    PointerScenario scenario([&](Window&, App&) {
      Div target = stateful_box("target", 10, 10, 100, 100);
      components::Interactivity& record = target.interactivity();
      record.on_mouse_down(MouseButton::Left, [&left_presses](auto&&...) { ++left_presses; });
      record.on_any_mouse_down([&any_presses](auto&&...) { ++any_presses; });
      for (const char* name : {"first", "second"}) {
        record.on_click([&clicks, name](auto&&...) { clicks.emplace_back(name); });
      }
      return page().child(std::move(target));
    });
    scenario.click(50, 50, c.button);
    EXPECT_EQ(left_presses, c.left_presses) << static_cast<int>(c.button);
    EXPECT_EQ(any_presses, c.any_presses) << static_cast<int>(c.button);
    EXPECT_EQ(clicks, c.clicks) << static_cast<int>(c.button);
  }
}

// The point (90, 90) lies within the target's 10 to 110 and also within the cover's 80 to 180. The
// cover hides the target from the pointer there, so the release counts as outside although it is
// within the target's bounds. No press comes first, so the listener does not depend on one.
TEST(PointerRegistration, AReleaseOutIsAnyReleaseOfTheButtonNotOverTheElement) {
  const struct {
    const char* name;
    float x;
    float y;
    MouseButton button;
    bool heard;
  } cases[] = {
      {"outside", 300, 250, MouseButton::Left, true},
      {"over a box that covers it", 90, 90, MouseButton::Left, true},
      {"inside", 20, 20, MouseButton::Left, false},
      {"the right button outside", 300, 250, MouseButton::Right, false},
  };
  for (const auto& c : cases) {
    bool heard = false;
    PointerScenario scenario([&](Window&, App&) {
      Div target = box_at(10, 10, 100, 100);
      target.interactivity().on_mouse_up_out(MouseButton::Left, [&heard](auto&&...) { heard = true; });
      Div cover = box_at(80, 80, 100, 100);
      // Without this the cover would leave the target hovered at (90, 90), and the second case
      // would behave like the one named inside.
      cover.interactivity().occlude_mouse();
      return page().child(std::move(target)).child(std::move(cover));
    });
    scenario.release(c.x, c.y, c.button);
    EXPECT_EQ(heard, c.heard) << c.name;
  }
}

// The point (20, 20) is over the free half of the target and (80, 20) under the cover. The first
// move is heard and the second is not, so a single "move" is recorded, while the wheel still gets
// through at the same covered spot.
TEST(PointerRegistration, ACoveredElementHearsTheWheelButNotTheMove) {
  std::vector<std::string> heard;
  PointerScenario scenario([&](Window&, App&) {
    Div target = box_at(10, 10, 100, 100);
    target.interactivity().on_mouse_move([&heard](auto&&...) { heard.emplace_back("move"); });
    target.interactivity().on_scroll_wheel([&heard](auto&&...) { heard.emplace_back("wheel"); });
    // Covers the target's right half; blocks hovering, not scrolling.
    style::Style cover_style;
    cover_style.position = style::Position::Absolute;
    cover_style.inset.left = geometry::Length(px(60));
    cover_style.inset.top = geometry::Length(px(10));
    cover_style.size = {geometry::Length(px(50)), geometry::Length(px(100))};
    // The hitbox is inserted by hand during prepaint, in order to choose a behaviour that blocks
    // the mouse but lets scrolling pass.
    zuda::testing::StyledTestElement cover = zuda::testing::StyledTestElement(cover_style).on_prepaint(
        [](const element::UniqueElementId*, const geometry::Bounds<Pixels>& bounds, Window& window, App&) {
          window.insert_hitbox(bounds, hitbox::HitboxBehavior::BlockMouseExceptScroll);
        });
    return page().child(std::move(target)).child(std::move(cover));
  });
  scenario.move_to(20, 20);
  scenario.move_to(80, 20);
  scenario.scroll(80, 20, mouse::ScrollDelta::Pixels{px(0), px(-5)});
  EXPECT_EQ(heard, (std::vector<std::string>{"move", "wheel"}));
}

// The watcher spans 200 to 280 across and 100 to 140 down, and the moves at y = 290 all miss it.
// It hears them nonetheless, and every event carries the watcher's own bounds, so a listener has
// to compare the position with them itself.
TEST(PointerRegistration, ADragMoveListenerHearsEveryMoveOfADragOfItsType) {
  std::vector<mouse::DragMoveEvent<DraggedCard>> cards;
  int files = 0;
  PointerScenario scenario([&](Window&, App&) {
    Div source = stateful_box("source", 10, 10, 50, 50);
    source.interactivity().on_drag(DraggedCard{3}, card_preview<DraggedCard>);
    Div watcher = box_at(200, 100, 80, 40);
    watcher.interactivity().on_drag_move<DraggedCard>(
        [&cards](const mouse::DragMoveEvent<DraggedCard>& event, Window&, App&) { cards.push_back(event); });
    // Registered on the same box to show that listeners are chosen by the dragged type: three card
    // moves must leave this count at 0.
    watcher.interactivity().on_drag_move<DraggedFile>([&files](auto&&...) { ++files; });
    return page().child(std::move(source)).child(std::move(watcher));
  });

  scenario.move_to(30, 30);
  scenario.press(30, 30);
  // 10 px from the press, so this move starts the drag. It is not itself reported as a drag move.
  scenario.move_to(40, 30, MouseButton::Left);
  ASSERT_TRUE(dragging(scenario));
  EXPECT_TRUE(cards.empty()) << "no drag was active when this move began";
  for (const float x : {50.0f, 120.0f, 390.0f}) scenario.move_to(x, 290, MouseButton::Left);
  scenario.release(390, 290);
  // The drag ended with the release, so this move must not add a fourth event.
  scenario.move_to(100, 100);

  ASSERT_EQ(cards.size(), 3u);
  EXPECT_EQ(cards.back().event.position, (geometry::Point<Pixels>{px(390), px(290)}));
  EXPECT_EQ(cards.back().bounds, (geometry::Bounds<Pixels>{{px(200), px(100)}, {px(80), px(40)}}));
  EXPECT_EQ(cards.back().dragged().id, 3);
  EXPECT_EQ(files, 0);
}

// A component whose pointer handlers reach it through a weak handle.
struct TapCounter {
  static constexpr std::string_view type_name = "zuda::tests::TapCounter";
  int taps = 0;
};

// The click handler holds a weak handle, so it does not keep the component alive. Once the last
// strong handle is dropped, a click still reaches the handler, but the update inside it has
// nothing to work on and must end without a warning or an error.
TEST(PointerRegistration, HandlersOfAReleasedComponentDoNothingAndSayNothing) {
  std::optional<Entity<TapCounter>> counter;
  std::optional<entity::WeakEntity<TapCounter>> weak;
  PointerScenario scenario([&](Window&, App&) {
    Div target = stateful_box("target", 10, 10, 100, 100);
    // The first draw comes before the component exists. The handler is attached from the redraw
    // on, with its own copy of the weak handle.
    if (weak) {
      target.interactivity().on_click([weak = *weak](const mouse::ClickEvent&, Window&, App& app) {
        (void)weak.update(app, [](TapCounter& state, Context<TapCounter>&) { ++state.taps; });
      });
    }
    return page().child(std::move(target));
  });
  scenario.update([&](Window&, App& app) {
    counter = app.new_entity<TapCounter>([](auto&) { return TapCounter{}; });
    weak = counter->downgrade();
  });
  scenario.redraw();
  scenario.click(50, 50);
  EXPECT_EQ(scenario.update([&](Window&, App& app) { return counter->read(app).taps; }), 1);

  // Drops the one strong handle the test holds, inside an update of the app. The assertion that
  // follows confirms the component is really gone, as otherwise the second click would prove
  // nothing.
  scenario.update([&](Window&, App&) { counter.reset(); });
  ASSERT_FALSE(weak->upgrade().has_value());
  // Created after the first click, so it covers the messages of the second one.
  const xlog::testing::LogCapture capture;
  scenario.click(50, 50);
  EXPECT_TRUE(capture.messages(xlog::Level::Error).empty());
  EXPECT_TRUE(capture.messages(xlog::Level::Warn).empty());
}

// Dismiss has no handler here and must pass without being recorded. Confirm must appear once: a
// handler that also ran in the capture phase would record it twice.
TEST(PointerRegistration, ActionAndKeyHandlersRunOnceInTheBubblePhaseForTheirOwnType) {
  std::vector<std::string> heard;
  std::optional<focus::FocusHandle> focus;
  PointerScenario scenario([&](Window&, App&) {
    if (!focus) return page();
    Div box = box_at(10, 10, 50, 50).focusable(*focus);
    box.interactivity().on_action<Confirm>([&heard](const Confirm&, Window&, App&) { heard.emplace_back("confirm"); });
    box.interactivity().on_key_down(
        [&heard](const keyboard::KeyDownEvent& event, Window&, App&) { heard.push_back(event.keystroke.key); });
    return page().child(std::move(box));
  });
  scenario.update([&](Window& window, App& app) {
    focus = app.new_focus_handle();
    window.focus(*focus);
  });
  // Draws the box with its focus handle before anything is dispatched, because actions and keys
  // are routed through the rendered frame to the focused element.
  scenario.frame();
  scenario.update([](Window& window, App& app) {
    window.dispatch_action(std::make_unique<Dismiss>(), app);
    window.dispatch_action(std::make_unique<Confirm>(), app);
  });
  scenario.key_down("x");
  EXPECT_EQ(heard, (std::vector<std::string>{"confirm", "x"}));
}

// The record is not attached to any box. Its listener is called directly with the wrong action
// type, going round the dispatch that would have filtered it, and must stop the process instead of
// reading Dismiss as Confirm. The scenario is there to supply a window and an app.
TEST(PointerRegistrationDeathTest, AnActionListenerCalledWithAnotherTypeStops) {
  PointerScenario scenario([](Window&, App&) { return page(); });
  components::Interactivity record;
  record.on_action<Confirm>([](auto&&...) {});
  EXPECT_DEATH(scenario.update([&](Window& window, App& app) {
    (*record.action_listeners.front().listener)(Dismiss{}, dispatch::DispatchPhase::Bubble, window, app);
  }),
               "an action listener of .*Confirm was called with pointer_dispatch_test::Dismiss");
}

//-----------------------------------------------------------------------------
// The keyboard click
//-----------------------------------------------------------------------------

TEST(KeyboardClick, PressingAndReleasingEnterOrSpaceClicksTheFocusedElement) {
  enum class Focus { Button, Other };
  const struct {
    const char* name;
    Focus pressed_on;
    Focus released_on;
    bool bound_to_confirm;  // the page binds the key to an action it handles
    const char* key;
    std::optional<mouse::KeyboardButton> clicked;
  } cases[] = {
      {"enter", Focus::Button, Focus::Button, false, "enter", mouse::KeyboardButton::Enter},
      {"space", Focus::Button, Focus::Button, false, "space", mouse::KeyboardButton::Space},
      {"shift-enter", Focus::Button, Focus::Button, false, "shift-enter", std::nullopt},
      {"another key", Focus::Button, Focus::Button, false, "a", std::nullopt},
      {"enter with another element focused", Focus::Other, Focus::Other, false, "enter", std::nullopt},
      {"enter pressed elsewhere, released on the button", Focus::Other, Focus::Button, false, "enter", std::nullopt},
      {"enter pressed on the button, released elsewhere", Focus::Button, Focus::Other, false, "enter", std::nullopt},
      {"enter whose press an action handled", Focus::Button, Focus::Button, true, "enter", std::nullopt},
  };
  for (const auto& c : cases) {
    std::vector<mouse::ClickEvent> clicks;
    int confirmed = 0;
    std::optional<focus::FocusHandle> button_focus;
    std::optional<focus::FocusHandle> other_focus;
    PointerScenario scenario([&](Window&, App&) {
      // The handles are made after the scenario, so a draw before that shows an empty page.
      if (!button_focus) return page();
      Div button = stateful_box("button", 10, 10, 80, 30).focusable(*button_focus);
      button.interactivity().on_click([&clicks](const mouse::ClickEvent& click, Window&, App&) { clicks.push_back(click); });
      // The key context is what the binding below is tied to, and the page is also where the
      // action is handled, as an ancestor of the focused button.
      Div with_buttons = page().key_context("Page");
      with_buttons.interactivity().on_action<Confirm>([&confirmed](const Confirm&, Window&, App&) { ++confirmed; });
      return std::move(with_buttons).child(std::move(button)).child(box_at(100, 10, 80, 30).focusable(*other_focus));
    });
    const auto focus = [&](Focus on) {
      scenario.update([&](Window& window, App&) { window.focus(on == Focus::Button ? *button_focus : *other_focus); });
      // Draws after the focus change, so that the next key event is sent along the path of the
      // newly focused element.
      scenario.frame();
    };
    scenario.update([&](Window&, App& app) {
      button_focus = app.new_focus_handle();
      other_focus = app.new_focus_handle();
      if (c.bound_to_confirm) app.add_key_bindings({keymap::KeyBinding(c.key, Confirm{}, "Page")});
    });
    focus(c.pressed_on);

    // The press must record no click in any of the cases. Where the key is bound, it runs the
    // page's action instead, and the release that follows must not click on top of that.
    scenario.key_down(c.key);
    EXPECT_TRUE(clicks.empty()) << c.name << ": a press never clicks";
    EXPECT_EQ(confirmed, c.bound_to_confirm ? 1 : 0) << c.name;
    if (c.released_on != c.pressed_on) focus(c.released_on);
    scenario.key_up(c.key);
    if (!c.clicked) {
      EXPECT_TRUE(clicks.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(clicks.size(), 1u) << c.name;
    EXPECT_EQ(clicks[0].click_count(), 1u);
    // A keyboard click has no pointer position. It carries the key and the button's bounds
    // instead, here the 80 × 30 box at (10, 10).
    EXPECT_EQ(clicks[0], (mouse::ClickEvent{mouse::KeyboardClickEvent{
                             *c.clicked, geometry::Bounds<Pixels>{{px(10), px(10)}, {px(80), px(30)}}}}))
        << c.name;
    // A second release without a new press. The first release must have used up the pending press,
    // or this would click again.
    scenario.key_up(c.key);
    EXPECT_EQ(clicks.size(), 1u) << c.name << ": one press, one click";
  }
}

//-----------------------------------------------------------------------------
// A burst of drag moves
//-----------------------------------------------------------------------------

TEST(PointerDispatch, ABurstOfDragMovesKeepsTheFrameAsItWas) {
  std::optional<geometry::Point<Pixels>> last_move;
  PointerScenario scenario([&](Window&, App&) {
    Div source = stateful_box("source", 10, 10, 50, 50);
    source.interactivity().on_drag(DraggedCard{}, card_preview<DraggedCard>);
    source.interactivity().on_drag_move<DraggedCard>(
        [&last_move](const mouse::DragMoveEvent<DraggedCard>& event, Window&, App&) {
          last_move = event.event.position;
        });
    Div other = stateful_box("other", 100, 10, 50, 50);
    other.interactivity().on_click([](auto&&...) {});
    return page().child(std::move(source)).child(std::move(other));
  });
  const auto frame_size = [&] {
    return scenario.update([](Window& window, App&) {
      const window::Frame& frame = window.rendered_frame();
      return std::pair(frame.mouse_listeners.size(), frame.element_states.size());
    });
  };
  scenario.press(20, 20);
  scenario.move_to(30, 20, MouseButton::Left);
  ASSERT_TRUE(dragging(scenario));
  // Taken after the drag has started, so that whatever the drag itself adds to a frame is part of
  // both counts.
  const auto before = frame_size();

  // Faster than frames: the display asks for one every 16 moves.
  constexpr int kMoves = 10'000;
  // The modulo keeps the pointer on the 400 × 300 page while it sweeps across it. The final move
  // is at (10,000 % 400, 10,000 % 300), which is (0, 100), and the listener must have received it.
  for (int move = 1; move <= kMoves; ++move) {
    (void)scenario.native().simulate_input(mouse::MouseMoveEvent{
        .position = {px(move % 400), px(move % 300)}, .pressed_button = MouseButton::Left, .modifiers = {}});
    if (move % 16 == 0) scenario.frame();
  }
  scenario.frame();
  EXPECT_EQ(last_move, (geometry::Point<Pixels>{px(kMoves % 400), px(kMoves % 300)}));
  EXPECT_EQ(frame_size(), before);
}

}  // namespace
}  // namespace zuda::tests
