/*
 * Draws boxes inside a real window and checks what layout, prepaint and paint leave behind:
 * content size, scroll state, reported child bounds, quads and hitboxes. Many tests go through
 * draw_box, which runs the three phases by hand into the frame being built and returns the box for
 * inspection. The scroll item test uses the fixture's full draw instead, because it needs state to
 * carry from one frame to the next. Scroll handles and probes share their state with the copy
 * given to the box, which is how a test sees results after the box has been moved away.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "components/box_fixture.h"
#include "zuda/components/div.h"
#include "zuda/components/group_hitboxes.h"
#include "zuda/components/scroll_handle.h"
#include "zuda/element/any_element.h"
#include "zuda/testing/styled_test_element.h"
#include "zuda/window/window.h"

namespace zuda::tests {
namespace {

using components::Div;
using geometry::AvailableSpace;
using geometry::Bounds;
using geometry::Pixels;
using geometry::px;
using window::Window;
using zuda::testing::StyledTestElement;

constexpr color::Hsla kBoxRed{0.0f, 1.0f, 0.5f, 1.0f};

Bounds<Pixels> rect_px(float x, float y, float width, float height) { return {{px(x), px(y)}, {px(width), px(height)}}; }

// Lays `root` out in a 400 × 300 window area, prepaints it at (0, 0) and
// paints it into the frame being built, as the window's root view would;
// returns the box as it was left.
const Div& draw_box(Div box, Window& window, App& app, std::optional<element::AnyElement>& root) {
  // The caller owns the storage because the returned reference points into it; root must outlive
  // each use of the box.
  root.emplace(element::into_any_element(std::move(box)));
  // Painting happens on behalf of the root view, so the window has a current view while the three
  // phases run. Their order is fixed: prepaint needs the layout, and paint needs what prepaint
  // recorded.
  window.with_rendered_view(window.root_view()->entity_id(), [&](Window& window) {
    (void)root->layout_as_root(AvailableSpace::definite_size({px(400), px(300)}), window, app);
    (void)root->prepaint_at({}, window, app);
    root->paint(window, app);
  });
  return *root->downcast<Div>();
}

TEST(Div, ContentSizeSpansTheChildrenFromTheOrigin) {
  // The size runs from the children's smallest corner to their largest, with the largest held at
  // no less than 0. Two children reaching from (10, 20) to (210, 420) give 200 × 400. A child from
  // (-50, -50) to (-10, -10) gives 50 × 50, not 40 × 40, since its far corner counts as 0.
  const struct {
    const char* name;
    std::vector<Bounds<Pixels>> children;
    geometry::Size<Pixels> expected;
  } cases[] = {
      {"two children", {rect_px(10, 20, 100, 100), rect_px(110, 320, 100, 100)}, {px(200), px(400)}},
      {"one child above and left of the origin", {rect_px(-50, -50, 40, 40)}, {px(50), px(50)}},
      {"no children: the bounds", {}, {px(120), px(80)}},
      {"three children", {rect_px(0, 0, 10, 10), rect_px(0, 10, 10, 10), rect_px(0, 20, 10, 30)}, {px(10), px(50)}},
  };
  for (const auto& c : cases) {
    BoxFixture f;
    f.in_window([&](Window& window, App& app) {
      Div box = sized_box(120, 80);
      for (const Bounds<Pixels>& child : c.children) {
        box = std::move(box).child(box_at(child.origin.x.value, child.origin.y.value, child.size.width.value,
                                          child.size.height.value));
      }
      std::optional<element::AnyElement> root;
      EXPECT_EQ(draw_box(std::move(box), window, app, root).interactivity().content_size, c.expected) << c.name;
    });
  }
}

TEST(Div, DisplayNoneLaysChildrenOutButNeverPrepaintsOrPaintsThem) {
  BoxFixture f;
  f.in_window([](Window& window, App& app) {
    auto probe = std::make_shared<std::optional<Bounds<Pixels>>>();
    style::Style red;
    red.background = kBoxRed;
    // Given a size and a colour so that it would leave a quad if it were painted; an invisible
    // child would prove nothing.
    red.size = {px(10), px(10)};
    Div box = sized_box(50, 50).child(StyledTestElement(red).report_bounds(probe));
    box.style().display = style::Display::None;
    box.interactivity().on_mouse_move([](auto&&...) {});
    std::optional<element::AnyElement> root;
    (void)draw_box(std::move(box), window, app, root);
    EXPECT_FALSE(probe->has_value());
    // draw_box does not swap frames, so its output is looked up in next_frame, not in the rendered
    // frame.
    EXPECT_TRUE(window.next_frame().scene.quads().empty());
    EXPECT_EQ(window.next_frame().hitboxes.size(), 1u) << "the hitbox rule still holds";
  });
}

TEST(Div, ChildrenArePrepaintedUnderTheScrollOffset) {
  BoxFixture f;
  f.in_window([](Window& window, App& app) {
    const components::ScrollHandle handle;
    auto probe = std::make_shared<std::optional<Bounds<Pixels>>>();
    // Starts with a dummy entry so that an empty list later proves the listener ran and was given
    // no bounds; a list that began empty could not tell that from a listener that never ran.
    std::vector<Bounds<Pixels>> told = {rect_px(1, 1, 1, 1)};
    style::Style tall;
    tall.size = {px(100), px(500)};
    Div box = sized_box(100, 300)
                  .child(StyledTestElement(tall).report_bounds(probe))
                  .on_children_prepainted([&told](std::span<const Bounds<Pixels>> bounds, Window&, App&) {
                    told.assign(bounds.begin(), bounds.end());
                  });
    box.style().overflow.y = xlayout::Overflow::Scroll;
    box.interactivity().scroll_handle = handle;
    // Handles share one state, so setting the offset through a temporary copy reaches both the
    // const handle here and the one in the box.
    components::ScrollHandle(handle).set_offset({px(0), px(-40)});
    std::optional<element::AnyElement> root;
    (void)draw_box(std::move(box), window, app, root);

    // The child laid out at y 0 is prepainted at -40: scrolling down is a negative offset.
    EXPECT_EQ(*probe, rect_px(0, -40, 100, 500));
    EXPECT_TRUE(told.empty()) << "a tracked handle takes the children's bounds";
    // The handle records the bounds before the offset is applied, so they do not change as the box
    // scrolls.
    EXPECT_EQ(handle.state().borrow()->child_bounds, std::vector{rect_px(0, 0, 100, 500)});
    // 500 of content less 300 of box. The maximum is a positive distance, while offsets run from 0
    // down to its negative.
    EXPECT_EQ(handle.max_offset().height, px(200));
  });
}

TEST(Div, ABorderedBoxScrolledToItsEndShowsItsLastContentInsideTheBorder) {
  BoxFixture f;
  f.in_window([](Window& window, App& app) {
    const components::ScrollHandle handle;
    auto probe = std::make_shared<std::optional<Bounds<Pixels>>>();
    style::Style tall;
    tall.size = {px(100), px(500)};
    Div box = sized_box(100, 300).child(StyledTestElement(tall).report_bounds(probe));
    box.style().overflow.y = xlayout::Overflow::Scroll;
    box.style().border_widths.top = box.style().border_widths.bottom = px(4);
    box.style().padding.top = box.style().padding.bottom = geometry::DefiniteLength(px(6));
    box.interactivity().scroll_handle = handle;
    // Far beyond the end on purpose: prepaint has to clamp it to the maximum.
    components::ScrollHandle(handle).set_offset({px(0), px(-1000)});
    std::optional<element::AnyElement> root;
    (void)draw_box(std::move(box), window, app, root);

    // The content's last pixel meets the padding above the bottom border.
    ASSERT_TRUE(probe->has_value());
    EXPECT_EQ((*probe)->origin.y + (*probe)->size.height, px(300 - 4 - 6));
    // Borders and padding take 2 × 4 + 2 × 6 = 20 of the 300, leaving 280 visible, and 500 - 280 =
    // 220. The child then starts at 4 + 6 - 220 = -210 and ends at 290.
    EXPECT_EQ(handle.max_offset().height, px(220));
  });
}

TEST(Div, ThePrepaintListenerIsToldTheChildrensBounds) {
  BoxFixture f;
  f.in_window([](Window& window, App& app) {
    std::vector<Bounds<Pixels>> told;
    Div box = sized_box(100, 100)
                  .child(box_at(5, 5, 10, 10))
                  .child(box_at(20, 5, 10, 10))
                  .on_children_prepainted([&told](std::span<const Bounds<Pixels>> bounds, Window&, App&) {
                    told.assign(bounds.begin(), bounds.end());
                  });
    std::optional<element::AnyElement> root;
    (void)draw_box(std::move(box), window, app, root);
    // No handle is tracked here, so the listener gets the real bounds, in child order.
    EXPECT_EQ(told, (std::vector{rect_px(5, 5, 10, 10), rect_px(20, 5, 10, 10)}));
  });
}

TEST(Div, TheScrollAnchorKeepsTheLastOrigin) {
  BoxFixture f;
  f.in_window([](Window& window, App& app) {
    Div box = box_at(30, 40, 10, 10);
    components::ScrollAnchor anchor;
    box.interactivity().scroll_anchor = anchor;
    std::optional<element::AnyElement> root;
    (void)draw_box(sized_box(100, 100).child(std::move(box)), window, app, root);
    // The box holds a copy of the anchor, yet the origin written during the draw is seen here
    // because both share the last_origin cell.
    EXPECT_EQ(*anchor.last_origin->borrow(), (geometry::Point<Pixels>{px(30), px(40)}));
  });
}

TEST(Div, ItsActiveItemWaitsForTheChild) {
  BoxFixture f;
  const components::ScrollHandle handle;
  // Item 2 counts from zero, so it names the third row, which the first draw does not have yet.
  handle.state().borrow_mut()->active_item = components::ScrollActiveItem{2, components::ScrollStrategy::Top};
  const auto column = [&handle](int rows) {
    return [&handle, rows](Window&, App&) {
      Div box = sized_box(100, 100);
      box.style().overflow.y = xlayout::Overflow::Scroll;
      box.style().flex_direction = style::FlexDirection::Column;
      box.style().display = style::Display::Flex;
      // Rows that do not shrink: an empty box's automatic minimum height is 0.
      for (int row = 0; row < rows; ++row) {
        Div item = sized_box(100, 60);
        item.style().flex_shrink = 0;
        box = std::move(box).child(std::move(item));
      }
      // The box is rebuilt for each draw; the handle is what carries the offset and the waiting
      // item across.
      box.interactivity().scroll_handle = handle;
      return box;
    };
  };
  f.draw(column(2));
  EXPECT_EQ(handle.offset().y, px(0));
  // Two rows overflow the box by 20, so scrolling was possible, but a request for a missing child
  // neither moves the box nor gets dropped.
  EXPECT_TRUE(handle.state().borrow()->active_item.has_value());
  f.draw(column(3));
  // The third row starts at 120, but three rows of 60 in a box of 100 allow at most 180 - 100 =
  // 80. The request counts as met even when clamped, and is cleared.
  EXPECT_EQ(handle.offset().y, px(-80)) << "the third child at the top, clamped to the maximum of 80";
  EXPECT_FALSE(handle.state().borrow()->active_item.has_value());
}

TEST(Div, FromAnInteractivityKeepsItAndPushesOnlyATextThatSetsSomething) {
  BoxFixture f;
  f.in_window([](Window& window, App& app) {
    components::Interactivity record;
    record.on_click([](auto&&...) {});
    record.group = xstd::SharedString("row");
    record.style().text.emplace().color = kBoxRed;
    const components::Div kept = components::div_from_interactivity(record);
    EXPECT_EQ(kept.interactivity().click_listeners, record.click_listeners);
    EXPECT_EQ(kept.interactivity().group, record.group);

    std::vector<std::size_t> depths;
    const auto probe = [&depths](const element::UniqueElementId*, const Bounds<Pixels>&, Window& window, App&) {
      // Taken while the child paints, so the depth shows whether its parent has pushed a text
      // style at that moment.
      depths.push_back(window.text_style_stack().size());
    };
    Div coloured = sized_box(10, 10).child(StyledTestElement(style::Style{}).on_paint(probe));
    coloured.style().text.emplace().color = kBoxRed;
    Div empty_text = sized_box(10, 10).child(StyledTestElement(style::Style{}).on_paint(probe));
    // The text refinement exists but sets no field, so it must be treated like none at all: depth
    // 0, against 1 for the coloured box.
    empty_text.style().text.emplace();
    std::optional<element::AnyElement> root;
    (void)draw_box(sized_box(100, 100).child(std::move(coloured)).child(std::move(empty_text)), window, app, root);
    EXPECT_EQ(depths, (std::vector<std::size_t>{1, 0}));
  });
}

}  // namespace
}  // namespace zuda::tests
