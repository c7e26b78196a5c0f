/*
 * Drives scrollbars through a simulated pointer, wheel and clock, and checks both the scroll
 * offset and the quads painted for the thumb. A page builder lays out the scrolled content and a
 * bar on one shared handle; input moves the handle's offset, and the next painted frame shows the
 * thumb in its new place. Most expected numbers come from one geometry: the thumb's range is a
 * fraction of the viewport, mapped onto a track 20 px shorter than the bar. The later tests cover
 * the wrapper that adds a bar to its content by itself, including when two wrappers share one bar
 * state.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zuda/components/div.h"
#include "zuda/components/list.h"
#include "zuda/components/scroll_handle.h"
#include "zuda/components/scrollable_element.h"
#include "zuda/components/scrollbar.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/window/window.h"

namespace zuda::tests {
namespace {

using namespace std::chrono_literals;
using components::Div;
using components::ScrollbarState;
using components::ScrollHandle;
using components::ThumbRange;
using geometry::Axis;
using geometry::Pixels;
using geometry::px;
using window::Window;
using zuda::testing::box_at;
using zuda::testing::PointerScenario;
using zuda::testing::sized_box;

// A painted quad's place, in logical pixels (the test window's scale is 1).
struct Rect {
  float x, y, width, height;
  float bottom() const { return y + height; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// GoogleTest finds this function by argument-dependent lookup, so a failed comparison prints as
// "388,5 8x45" and not as raw bytes.
void PrintTo(const Rect& r, std::ostream* os) { *os << r.x << "," << r.y << " " << r.width << "x" << r.height; }

struct PaintedQuad {
  Rect rect;
  color::Hsla color;
  float radius;
};

// Reads the frame already rendered and does not ask for a new one, so a test sees what its last
// input or redraw left. The quads keep the scene's order, which tests that expect the content
// first and the thumb last depend on.
std::vector<PaintedQuad> painted_quads(PointerScenario& scenario) {
  return scenario.update([](Window& window, App&) {
    std::vector<PaintedQuad> quads;
    for (const scene::Quad& quad : window.rendered_frame().scene.quads()) {
      const auto& b = quad.bounds;
      quads.push_back({{b.origin.x.value, b.origin.y.value, b.size.width.value, b.size.height.value},
                       quad.fill.color, quad.corner_radii.top_left.value});
    }
    return quads;
  });
}

// The only quad painted: these pages paint nothing but the thumb.
std::optional<PaintedQuad> thumb_quad(PointerScenario& scenario) {
  std::vector<PaintedQuad> quads = painted_quads(scenario);
  EXPECT_LE(quads.size(), 1u);
  // No quad means the thumb is hidden or nothing overflows, which callers tell apart from a thumb
  // by the empty optional.
  if (quads.empty()) return std::nullopt;
  return quads.front();
}

float offset_y(const ScrollHandle& handle) { return handle.offset().y.value; }

// A handle that counts the drags it is told of and otherwise is `inner`.
struct DragCountingHandle final : components::ScrollableHandle {
  // Takes the counters by reference but keeps pointers, so the count still lands in the test's own
  // variables after this handle is moved into a ScrollbarState. Those variables must outlive the
  // bar.
  DragCountingHandle(ScrollHandle inner, int& started, int& ended) : inner(std::move(inner)), started(&started), ended(&ended) {}

  ScrollHandle inner;
  int* started;
  int* ended;

  geometry::Size<Pixels> max_offset() const override { return inner.max_offset(); }
  void set_offset(geometry::Point<Pixels> offset) override { inner.set_offset(offset); }
  geometry::Point<Pixels> offset() const override { return inner.offset(); }
  geometry::Bounds<Pixels> viewport() const override { return inner.viewport(); }
  void drag_started() override { ++*started; }
  void drag_ended() override { ++*ended; }
  std::string debug_text() const override { return "DragCountingHandle"; }
  xstd::TypeId type_id() const override { return xstd::TypeId::of<DragCountingHandle>(); }
};

// A 380 × 200 box scrolling 800 px of content (maximum 600), and beside it
// a 12 px bar from (388, 0) to (400, 200): its track runs from y = 5 to
// 185 (180 px), its thumb is 200 / 800 of that (45 px), 8 px wide at x = 388.
struct BarPage {
  ScrollHandle handle;
  ScrollbarState state;
  bool auto_hide = false;
  bool covered = false;  // a box drawn over the bar occludes the mouse (a backdrop)
  // Declared last because the builder passed to it reads the other members through `this`, and
  // tests find a painted frame right after construction. The captured `this` also means a page
  // must stay where it was built: a copy's builder would still read the original.
  PointerScenario scenario;

  // The bar drives `over`, else the handle itself.
  explicit BarPage(std::optional<ScrollbarState> over = std::nullopt, bool hides = false, ScrollHandle tracked = {})
      : handle(std::move(tracked)),
        state(over ? std::move(*over) : ScrollbarState(handle)),
        auto_hide(hides),
        scenario([this](Window& window, App& app) {
          // The content has no fill, so the thumb remains the single quad that thumb_quad()
          // expects.
          Div scrolled = box_at(0, 0, 380, 200).child(sized_box(380, 800));
          scrolled.style().overflow.y = style::Overflow::Scroll;
          // The scrolled box and the bar's state refer to one shared offset, so moving either
          // shows in the other.
          scrolled.interactivity().scroll_handle = handle;
          components::Scrollbar bar = components::vertical_scrollbar(state);
          if (auto_hide) bar = std::move(bar).set_auto_hide(window.current_view(), app);
          Div page = box_at(0, 0, 400, 300).child(std::move(scrolled)).child(box_at(388, 0, 12, 200).child(std::move(bar)));
          if (!covered) return page;
          // Added after the bar, so it lies on top, and its x range of 300 to 400 takes in the
          // whole bar at 388 to 400.
          Div cover = box_at(300, 0, 100, 300);
          cover.interactivity().occlude_mouse();
          return std::move(page).child(std::move(cover));
        }) {}

  // The scroll offset a frame settles on.
  void scroll_to(float y) {
    // Setting the offset does not touch the rendered frame that the tests read; the redraw brings
    // the thumb to its new place.
    handle.set_offset({px(0), px(y)});
    scenario.redraw();
  }
};

TEST(Scrollbar, TheThumbRangeIsAFractionOfTheViewportAtLeast25PxLong) {
  const struct {
    const char* name;
    Axis axis;
    float viewport;
    float max;
    float offset;
    std::optional<ThumbRange> range;
  } cases[] = {
      {"nothing overflows", Axis::Vertical, 200, 0, 0, std::nullopt},
      {"an empty viewport", Axis::Vertical, 0, 600, 0, std::nullopt},
      {"a viewport under 25 px", Axis::Vertical, 20, 600, 0, std::nullopt},
      {"at the start", Axis::Vertical, 200, 600, 0, ThumbRange{0.0f, 0.25f}},
      {"at the end", Axis::Vertical, 200, 600, -600, ThumbRange{0.75f, 1.0f}},
      {"past the end: clamped", Axis::Vertical, 200, 600, -900, ThumbRange{0.75f, 1.0f}},
      {"before the start: clamped", Axis::Vertical, 200, 600, 50, ThumbRange{0.0f, 0.25f}},
      {"very long content: 25 px at the start", Axis::Vertical, 200, 199800, 0, ThumbRange{0.0f, 0.125f}},
      {"very long content: 25 px at the end", Axis::Vertical, 200, 199800, -199800, ThumbRange{0.875f, 1.0f}},
      {"horizontal: the widths", Axis::Horizontal, 200, 600, -300, ThumbRange{0.375f, 0.625f}},
  };
  // The thumb's length is viewport / (viewport + maximum): 200 / 800 = 0.25, and at -600 it starts
  // at 600 / 800 = 0.75. For the very long content 200 / 200000 would be 0.2 px, so the 25 px
  // minimum applies: 25 / 200 = 0.125, and the start then ends at 1 - 0.125 = 0.875.
  for (const auto& c : cases) {
    ScrollHandle handle;
    {
      auto state = handle.state().borrow_mut();
      const bool vertical = c.axis == Axis::Vertical;
      // The other axis gets a 50 px viewport and no overflow, so a range computed from the wrong
      // axis would come out empty and fail the case.
      state->bounds = {{}, {px(vertical ? 50 : c.viewport), px(vertical ? c.viewport : 50)}};
      state->max_offset = {px(vertical ? 0 : c.max), px(vertical ? c.max : 0)};
    }
    // The handle keeps offsets such as -900 and 50 as given, so the clamping seen in the range is
    // done by compute_thumb_range.
    handle.set_offset(c.axis == Axis::Vertical ? geometry::Point<Pixels>{px(0), px(c.offset)}
                                               : geometry::Point<Pixels>{px(c.offset), px(0)});
    EXPECT_EQ(components::compute_thumb_range(handle, c.axis), c.range) << c.name;
  }
}

TEST(Scrollbar, TheThumbRunsFrom5PxBelowTheTopTo15PxAboveTheBottom) {
  BarPage page;
  std::optional<PaintedQuad> thumb = thumb_quad(page.scenario);
  ASSERT_TRUE(thumb) << "shown on the first frame";
  EXPECT_EQ(thumb->rect, (Rect{388, 5, 8, 45}));
  EXPECT_EQ(thumb->radius, 4.0f) << "fully rounded";
  EXPECT_EQ(thumb->color, components::SCROLLBAR_THUMB);

  page.scroll_to(-600);
  thumb = thumb_quad(page.scenario);
  ASSERT_TRUE(thumb);
  // The track ends at 185 and the 45 px thumb starts at 140 there, having travelled 135 px from y
  // = 5.
  EXPECT_EQ(thumb->rect.bottom(), 200.0f - 15.0f);
  EXPECT_EQ(thumb->rect.height, 45.0f);

  // A bar never set to hide stays, whatever the pointer does.
  page.scenario.move_to(100, 100);
  // Two seconds is longer than the one second after which an auto-hiding bar disappears.
  page.scenario.platform().dispatcher().advance_clock(2s);
  page.scenario.redraw();
  EXPECT_TRUE(thumb_quad(page.scenario));
}

TEST(Scrollbar, AHorizontalBarRunsItsThumbAlongTheWidth) {
  const ScrollHandle handle;
  ScrollbarState state(handle);
  // The builder holds the handle and the state by reference and runs again for later frames, so
  // both are declared first and outlive the scenario.
  PointerScenario scenario([&](Window&, App&) {
    Div scrolled = box_at(0, 0, 200, 100).child(sized_box(800, 100));
    scrolled.style().overflow.x = style::Overflow::Scroll;
    scrolled.interactivity().scroll_handle = handle;
    return box_at(0, 0, 400, 300)
        .child(std::move(scrolled))
        .child(box_at(0, 108, 200, 12).child(components::horizontal_scrollbar(state)));
  });
  std::optional<PaintedQuad> thumb = thumb_quad(scenario);
  ASSERT_TRUE(thumb);
  // The box shows 200 of 800 px, a quarter, so the thumb takes a quarter of the 180 px track: 45
  // px long, starting 5 px into the bar.
  EXPECT_EQ(thumb->rect, (Rect{5, 108, 45, 8}));

  scenario.click(190, 114);  // centred there, the thumb would pass the track's end
  EXPECT_EQ(handle.offset(), (geometry::Point<Pixels>{px(-600), px(0)}));
  thumb = thumb_quad(scenario);
  ASSERT_TRUE(thumb);
  EXPECT_EQ(thumb->rect.x + thumb->rect.width, 200.0f - 15.0f);
}

TEST(Scrollbar, ATrackClickCentresTheThumbOnThePointerClampedAtBothEnds) {
  const struct {
    const char* name;
    // The click near the top starts from -600 for two reasons: at 0 the thumb would cover y = 5 to
    // 50, so y = 10 would hit it and not the track, and the expected offset of 0 would hold
    // without any click.
    float from;
    float click_y;
    float offset;
  } cases[] = {
      // 72.5 px of the 135 px the thumb can travel.
      {"mid-track", 0, 100, -600.0f * 72.5f / 135.0f},
      {"near the top", -600, 10, 0},
      {"near the bottom", 0, 198, -600},
  };
  // Centring puts the thumb's top half its length above the pointer. A click at 100 gives 100 -
  // 22.5 = 77.5, which is 72.5 px past the track's start at 5. A click at 10 gives -17.5 px and is
  // held at 0; one at 198 gives 170.5 px and is held at 135, the full travel.
  for (const auto& c : cases) {
    BarPage page;
    page.scroll_to(c.from);
    page.scenario.click(394, c.click_y);
    EXPECT_NEAR(offset_y(page.handle), c.offset, 0.01f) << c.name;
  }

  BarPage page;
  page.scenario.click(394, 100);
  const std::optional<PaintedQuad> thumb = thumb_quad(page.scenario);
  ASSERT_TRUE(thumb) << "the click redraws";
  EXPECT_NEAR(thumb->rect.y + thumb->rect.height / 2, 100.0f, 0.01f);
}

TEST(Scrollbar, DraggingKeepsTheGrabPointUnderThePointerAndPinsAtTheEnds) {
  int started = 0;
  int ended = 0;
  ScrollHandle handle;
  // The counting handle wraps a copy of the handle the page scrolls. Both share one offset, so
  // `handle` shows what the bar did through the wrapper.
  BarPage page(ScrollbarState(DragCountingHandle(handle, started, ended)), false, handle);

  page.scenario.press(394, 20);  // 15 px into the thumb
  EXPECT_EQ(started, 1);
  const struct {
    float pointer_y;
    float offset;
    float thumb_y;
  } moves[] = {
      {80, -600.0f * 60.0f / 135.0f, 65},
      {-100, 0, 5},
      {500, -600, 140},
  };
  // The thumb's top is the pointer less the 15 px grab, so a pointer at 80 puts it at 65, or 60 px
  // of the 135 px travel. The moves run within one drag: after being pinned at the top, the thumb
  // must still reach the bottom.
  for (const auto& m : moves) {
    // x = 300 is well off the bar, so the drag has to go on after the pointer leaves it, as long
    // as the button is held.
    page.scenario.move_to(300, m.pointer_y, mouse::MouseButton::Left);
    EXPECT_NEAR(offset_y(handle), m.offset, 0.01f) << m.pointer_y;
    const std::optional<PaintedQuad> thumb = thumb_quad(page.scenario);
    ASSERT_TRUE(thumb);
    EXPECT_NEAR(thumb->rect.y, m.thumb_y, 0.01f) << m.pointer_y;
  }
  page.scenario.release(300, 500);
  EXPECT_EQ(ended, 1);
  // The moves must not report further starts: one press and one release make one pair of calls.
  EXPECT_EQ(started, 1);
}

// A 200 px wide list of `height` showing 50 px items, and a 12 px bar as
// high as the list at `bar_x`: beside the list, or over its right edge.
Div list_with_bar(components::ListState& list_state, const ScrollbarState& state, float height, float bar_x) {
  components::List list = components::list(list_state, [](std::size_t, Window&, App&) {
    return element::AnyElement::make(sized_box(200, 50));
  });
  list.style().size.width = geometry::Length(px(200));
  list.style().size.height = geometry::Length(px(height));
  return box_at(0, 0, 400, 300)
      .child(box_at(0, 0, 200, height).child(std::move(list)))
      .child(box_at(bar_x, 0, 12, height).child(components::vertical_scrollbar(state)));
}

TEST(Scrollbar, ADragDrivesAListToItsEndAndBack) {
  // 20 items 50 px high in a 100 px list, all measured at once (maximum
  // 900); the bar beside it is 100 px long: a track of 80 px, a thumb of
  // the 25 px minimum, 20 px on the track.
  components::ListState list_state(20, components::ListGravity::Top, px(1000));
  ScrollbarState state(list_state);
  PointerScenario scenario([&](Window&, App&) { return list_with_bar(list_state, state, 100, 208); });
  // The drag distances below hold just for this maximum: 20 items of 50 px make 1000 px, less the
  // 100 px viewport.
  ASSERT_EQ(list_state.max_offset().height.value, 900.0f);

  const struct {
    float to;
    float offset;
    float thumb_y;
  } drags[] = {
      {300, -900, 65},
      {-300, 0, 5},
  };
  // The natural share, 100 / 1000, would be 10 px, so the minimum sets the range to 25 / 100 =
  // 0.25, which is 20 px of the 80 px track. The thumb's top can then travel 60 px, from 5 to 65.
  for (const auto& d : drags) {
    const std::optional<PaintedQuad> before = thumb_quad(scenario);
    ASSERT_TRUE(before);
    // The grab point is taken from the painted thumb on each pass, since the second drag begins
    // where the first one left it, at y = 65.
    const float grab_y = before->rect.y + 10;
    // Both targets lie far past the track, so the offset has to stop exactly at -900 and at 0.
    scenario.drag({px(214), px(grab_y)}, {px(214), px(d.to)});
    EXPECT_EQ(list_state.offset().y.value, d.offset) << d.to;
    const std::optional<PaintedQuad> after = thumb_quad(scenario);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->rect.y, d.thumb_y) << d.to;
  }
}

TEST(Scrollbar, TheThumbLooksHoveredOnlyWhileThePointerIsOverIt) {
  BarPage page;
  const struct {
    float y;
    color::Hsla color;
  } moves[] = {
      {20, components::SCROLLBAR_THUMB_HOVER},
      {100, components::SCROLLBAR_THUMB},
      {49, components::SCROLLBAR_THUMB_HOVER},
  };
  // At rest the thumb covers y = 5 to 50, and x = 392 falls within its 8 px width. 20 is inside,
  // 100 is on the bare track and 49 is just inside the lower edge, so the hover colour must come
  // on, go off and come back.
  for (const auto& m : moves) {
    page.scenario.move_to(392, m.y);
    const std::optional<PaintedQuad> thumb = thumb_quad(page.scenario);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->color, m.color) << m.y;
  }
}

TEST(Scrollbar, TheWheelOverTheBarMovesTheOffsetByItsDelta) {
  using Delta = mouse::ScrollDelta;
  BarPage probe;
  // The line height comes from a window of its own because the table below needs it before the
  // pages under test exist.
  const float line = probe.scenario.update([](Window& window, App&) { return window.line_height().value; });
  const struct {
    const char* name;
    float x;
    Delta delta;
    float offset;
  } cases[] = {
      {"pixels", 394, Delta::Pixels{px(0), px(-30)}, -30},
      {"lines, at the window's line height", 394, Delta::Lines{0.0f, -2.0f}, -2 * line},
      {"beside the bar", 384, Delta::Pixels{px(0), px(-30)}, 0},
  };
  // The scrolled box ends at x = 380 and the bar starts at 388. A wheel turn at 394 can therefore
  // reach the content just through the bar, and one at 384 falls in the gap and moves nothing.
  for (const auto& c : cases) {
    BarPage page;
    page.scenario.scroll(c.x, 100, c.delta);
    EXPECT_EQ(offset_y(page.handle), c.offset) << c.name;
  }
}

TEST(Scrollbar, ABarUnderABoxThatOccludesTheMouseTakesNoPressOrWheel) {
  using Delta = mouse::ScrollDelta;
  const struct {
    const char* name;
    std::function<void(PointerScenario&)> act;
  } cases[] = {
      {"a press on the track", [](PointerScenario& s) { s.click(394, 100); }},
      {"a drag of the thumb",
       [](PointerScenario& s) {
         s.press(394, 20);
         s.move_to(394, 120, mouse::MouseButton::Left);
         s.release(394, 120);
       }},
      {"the wheel over the bar", [](PointerScenario& s) { s.scroll(394, 100, Delta::Pixels{px(0), px(-30)}); }},
  };
  for (const auto& c : cases) {
    BarPage page;
    page.covered = true;
    // The page was built before `covered` was set, so the builder has to run again for the cover
    // to be there when the input arrives.
    page.scenario.redraw();
    c.act(page.scenario);
    // Without the cover the track press would scroll to about -322 and the wheel to -30, so an
    // offset of 0 shows that the input was blocked.
    EXPECT_EQ(offset_y(page.handle), 0.0f) << c.name;
  }
}

TEST(Scrollbar, AnAutoHidingBarShowsFirstHidesASecondLaterAndShowsAgainOverTheViewport) {
  BarPage page(std::nullopt, /*hides=*/true);
  PointerScenario& scenario = page.scenario;
  // Moves the test clock and then runs a frame, so that a hide timer that has come due shows in
  // what was painted.
  const auto wait = [&](std::chrono::milliseconds time) {
    scenario.platform().dispatcher().advance_clock(time);
    scenario.frame();
  };
  const struct {
    const char* name;
    std::function<void()> step;
    bool drawn;
  } steps[] = {
      {"the first frame", [] {}, true},
      {"999 ms later", [&] { wait(999ms); }, true},
      {"1 s later", [&] { wait(1ms); }, false},
      {"a move outside the viewport", [&] { scenario.move_to(600, 250); }, false},
      {"a move over the viewport", [&] { scenario.move_to(100, 100); }, true},
      {"600 ms later", [&] { wait(600ms); }, true},
      {"another move restarts the timer", [&] { scenario.move_to(120, 100); }, true},
      {"600 ms after it", [&] { wait(600ms); }, true},
      {"1 s after it", [&] { wait(400ms); }, false},
      {"a press on the hidden thumb: dragged, so drawn", [&] { scenario.press(394, 20); }, true},
      {"its release", [&] { scenario.release(394, 20); }, false},
  };
  // The steps run in order on one page, and each builds on the time spent before it. 999 ms and 1
  // ms add up to the first second. After the second move, 600 ms is already 1200 ms since the
  // first, so the thumb is still drawn just because that move restarted the timer; 400 ms more
  // completes its second.
  for (const auto& s : steps) {
    s.step();
    EXPECT_EQ(thumb_quad(scenario).has_value(), s.drawn) << s.name;
  }
}

//-----------------------------------------------------------------------------
// ScrollableElement
//-----------------------------------------------------------------------------

constexpr color::Hsla kContentFill{0.6f, 0.5f, 0.5f, 1.0f};

// A 300 × 200 area scrolling content `content_height` high.
Div scrolling_area(Window& window, const ScrollHandle& handle, float content_height) {
  // The fill makes the content paint a quad of its own, so in these tests the thumb is the second
  // quad and a hidden bar leaves one.
  return box_at(0, 0, 300, 200).child(
      components::scrollable_element(window.current_view(), handle, sized_box(300, content_height).bg(kContentFill)));
}

TEST(ScrollableElement, TheBarShowsOverTheContentFromTheFirstFrameOnlyWhenItOverflows) {
  const struct {
    const char* name;
    float content_height;
    std::vector<Rect> quads;
  } cases[] = {
      {"overflowing: the content, then the thumb at the right edge", 800,
       {{0, 0, 300, 800}, {288, 5, 8, 45}}},
      {"fitting: no thumb", 150, {{0, 0, 300, 150}}},
  };
  // The content's quad keeps its full 800 px height although the area shows 200. The bar is 12 px
  // wide along the right edge, hence x = 288, and the thumb is again 200 / 800 of the 180 px
  // track.
  for (const auto& c : cases) {
    const ScrollHandle handle;
    PointerScenario scenario([&](Window& window, App&) { return scrolling_area(window, handle, c.content_height); });
    std::vector<Rect> painted;
    for (const PaintedQuad& quad : painted_quads(scenario)) painted.push_back(quad.rect);
    EXPECT_EQ(painted, c.quads) << c.name;
  }
}

TEST(ScrollableElement, TheThumbFollowsAWheelScrollInTheSameFrameAndHidesASecondLater) {
  const ScrollHandle handle;
  PointerScenario scenario([&](Window& window, App&) { return scrolling_area(window, handle, 800); });
  // The turn asks for 1000 px where 600 px remain, so the offset must be held at the maximum. No
  // redraw is requested before the quads are read, which is how the test shows that the thumb
  // keeps up with the scroll.
  scenario.scroll(100, 100, mouse::ScrollDelta::Pixels{px(0), px(-1000)});
  std::vector<PaintedQuad> quads = painted_quads(scenario);
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_EQ(offset_y(handle), -600.0f);
  EXPECT_EQ(quads.back().rect.bottom(), 200.0f - 15.0f);

  scenario.platform().dispatcher().advance_clock(1s);
  scenario.frame();
  EXPECT_EQ(painted_quads(scenario).size(), 1u) << "only the content";
}

TEST(Scrollbar, AWheelTurnOverABarDrawnOverItsContentScrollsItOnce) {
  // The scrolled element handles the wheel over its own viewport, the bar
  // over it included; the pointer sits on the bar, 100 px down.
  const struct {
    const char* name;
    // Each function builds its own page, since one case scrolls through a ScrollHandle and the
    // other through a ListState, and gives back the offset for one shared check.
    std::function<float(mouse::ScrollDelta)> scroll_over_bar;  // the offset after one turn
  } cases[] = {
      {"a scrollable element",
       [](mouse::ScrollDelta delta) {
         const ScrollHandle handle;
         PointerScenario scenario([&](Window& window, App&) { return scrolling_area(window, handle, 800); });
         scenario.scroll(294, 100, delta);
         return offset_y(handle);
       }},
      {"a bar over a list",
       [](mouse::ScrollDelta delta) {
         components::ListState list_state(20, components::ListGravity::Top, px(1000));
         ScrollbarState state(list_state);
         PointerScenario scenario([&](Window&, App&) { return list_with_bar(list_state, state, 200, 188); });
         scenario.scroll(194, 100, delta);
         return list_state.offset().y.value;
       }},
  };
  // If both the scrolled element and the bar over it handled the turn, the offset would be -60.
  for (const auto& c : cases) {
    EXPECT_EQ(c.scroll_over_bar(mouse::ScrollDelta::Pixels{px(0), px(-30)}), -30.0f) << c.name;
  }
}

TEST(ScrollableElement, WrappersUnderTheSameAncestorIdsShareOneScrollbarState) {
  // The left area overflows, the right one fits: a bar of its own shows no thumb.
  const struct {
    const char* name;
    bool distinct_ancestors;
    std::size_t thumbs;
  } cases[] = {
      {"siblings: the right bar drives the left handle", false, 2},
      {"distinct ancestors: one state each", true, 1},
  };
  for (const auto& c : cases) {
    const ScrollHandle left;
    const ScrollHandle right;
    PointerScenario scenario([&](Window& window, App&) {
      const auto area = [&](const char* id, float x, const ScrollHandle& handle, float content_height) {
        Div box = box_at(x, 0, 190, 200);
        // Both wrappers are given the same view, so the id on the box around them is what tells
        // their states apart.
        if (c.distinct_ancestors) box.interactivity().element_id = element::ElementId(std::string(id));
        return std::move(box).child(components::scrollable_element(window.current_view(), handle,
                                                                   sized_box(190, content_height)));
      };
      return box_at(0, 0, 400, 300).child(area("left", 0, left, 800)).child(area("right", 200, right, 100));
    });
    // None of the boxes has a fill, so each quad is a thumb. With a shared state the right bar
    // follows the left handle, which overflows, and shows a thumb too; with its own state it sees
    // 100 px of content in 200 px and shows none.
    EXPECT_EQ(painted_quads(scenario).size(), c.thumbs) << c.name;
  }
}

// The DeathTest suffix makes GoogleTest run this suite before the ordinary ones.
TEST(ScrollableElementDeathTest, WithoutAGlobalIdItStops) {
  const ScrollHandle handle;
  PointerScenario scenario([](Window&, App&) { return box_at(0, 0, 400, 300); });
  EXPECT_DEATH(scenario.update([&](Window& window, App& app) {
    // The layout step is called by hand with a null global id, a case the pages above do not
    // produce. EXPECT_DEATH runs this in a child process and matches the message against its error
    // output.
    auto wrapper = components::scrollable_element(entity::EntityId{}, handle, components::div());
    (void)wrapper.request_layout(nullptr, window, app);
  }),
               "unique_element_id should be provided for scrollable element");
}

}  // namespace
}  // namespace zuda::tests
