// A view as an element, uncached and cached, drawn in a real window.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "components/box_fixture.h"
#include "geometry/length.h"
#include "zuda/components/div.h"
#include "zuda/element/any_view_element.h"
#include "zuda/element/empty.h"
#include "zuda/element/any_view.h"
#include "zuda/style/style.h"
#include "zuda/window/window.h"

namespace zuda::tests {
namespace {

using components::Div;
using geometry::px;
using window::Window;

constexpr color::Hsla kViewBlue{0.6f, 1.0f, 0.5f, 1.0f};

// Renders a 40 × 20 blue box around what `inner` shows, and counts its renders.
struct CountedView {
  static constexpr std::string_view type_name = "zuda::tests::CountedView";
  std::shared_ptr<int> renders = std::make_shared<int>(0);
  std::optional<element::AnyView> inner;

  Div render(Window&, Context<CountedView>&) {
    ++*renders;
    Div box = std::move(sized_box(40, 20)).bg(kViewBlue);
    if (inner) box = std::move(box).child(*inner);
    return box;
  }
};

std::shared_ptr<const style::StyleRefinement> leaf_style(float left) {
  auto style = std::make_shared<style::StyleRefinement>();
  style->size.width = geometry::Length(px(100));
  style->size.height = geometry::Length(px(50));
  style->margin.left = geometry::Length(px(left));
  return style;
}

struct CachedViewFixture : ::testing::Test, BoxFixture {
  std::shared_ptr<int> inner_renders;
  Entity<CountedView> inner = update([this](AppManager& manager) {
    CountedView view;
    inner_renders = view.renders;
    return manager.app().new_entity<CountedView>([&](Context<CountedView>&) { return std::move(view); });
  });
  std::shared_ptr<int> outer_renders;
  Entity<CountedView> outer = update([this](AppManager& manager) {
    CountedView view;
    outer_renders = view.renders;
    view.inner = element::AnyView(inner).cached(leaf_style(0));
    return manager.app().new_entity<CountedView>([&](Context<CountedView>&) { return std::move(view); });
  });
  float left = 0;

  CachedViewFixture() {
    build = [this](Window&, App&) { return components::div().child(element::AnyView(outer).cached(leaf_style(left))); };
    redraw();
  }

  // A frame drawn without a refresh: only what changed renders.
  void draw_frame() {
    in_window([](Window& window, App& app) { window.draw(app); });
  }
  std::size_t blue_quads() {
    std::size_t count = 0;
    for (const scene::Quad& quad : quads()) count += quad.fill.color == kViewBlue ? 1 : 0;
    return count;
  }
  void notify(const Entity<CountedView>& view) {
    update([&](AppManager& manager) { view.update(manager.app(), [](CountedView&, Context<CountedView>& cx) { cx.notify(); }); });
  }
};

TEST_F(CachedViewFixture, AnEqualKeyReplaysTheLastFrameWithoutRendering) {
  EXPECT_EQ(*outer_renders, 1);
  EXPECT_EQ(*inner_renders, 1);
  EXPECT_EQ(blue_quads(), 2u);
  draw_frame();
  draw_frame();
  EXPECT_EQ(*outer_renders, 1);
  EXPECT_EQ(*inner_renders, 1);
  EXPECT_EQ(blue_quads(), 2u);
}

TEST_F(CachedViewFixture, AMoveANotificationOrARefreshRendersAgain) {
  left = 0.5f;
  draw_frame();
  EXPECT_EQ(*outer_renders, 2) << "half a pixel to the right";
  EXPECT_EQ(*inner_renders, 2) << "inside a view that renders";
  draw_frame();
  EXPECT_EQ(*outer_renders, 2);

  notify(inner);
  draw_frame();
  EXPECT_EQ(*inner_renders, 3) << "the notified view";
  EXPECT_EQ(*outer_renders, 3) << "the view that draws it";

  redraw();
  EXPECT_EQ(*outer_renders, 4) << "a refreshed window";
  EXPECT_EQ(*inner_renders, 4);
  EXPECT_EQ(blue_quads(), 2u);
}

TEST_F(CachedViewFixture, ACachedViewInsideOneThatRendersRendersToo) {
  notify(outer);
  draw_frame();
  EXPECT_EQ(*outer_renders, 2);
  EXPECT_EQ(*inner_renders, 2);
  // The refreshing flag was put back: the next frame replays both.
  draw_frame();
  EXPECT_EQ(*outer_renders, 2);
  EXPECT_EQ(*inner_renders, 2);
  EXPECT_EQ(blue_quads(), 2u);
}

TEST(UncachedView, RendersEveryFrame) {
  BoxFixture f;
  std::shared_ptr<int> renders;
  Entity<CountedView> view = f.update([&](AppManager& manager) {
    CountedView counted;
    renders = counted.renders;
    return manager.app().new_entity<CountedView>([&](Context<CountedView>&) { return std::move(counted); });
  });
  f.draw([&](Window&, App&) { return components::div().child(element::AnyView(view)); });
  f.in_window([](Window& window, App& app) { window.draw(app); });
  EXPECT_EQ(*renders, 2);
}

TEST(EmptyView, ShowsNothingAndTakesNoRoom) {
  BoxFixture f;
  Entity<element::Empty> empty =
      f.update([](AppManager& manager) { return manager.app().new_entity<element::Empty>([](Context<element::Empty>&) { return element::Empty{}; }); });
  f.draw([&](Window&, App&) {
    return std::move(components::div().stack_h())
        .child(std::move(sized_box(10, 10)).bg(kViewBlue))
        .child(element::AnyView(empty))
        .child(element::Empty{})
        .child(std::move(sized_box(10, 10)).bg(kViewBlue));
  });
  const std::vector<scene::Quad> painted = f.quads();
  ASSERT_EQ(painted.size(), 2u);
  EXPECT_EQ(painted[1].bounds.origin.x - painted[0].bounds.origin.x, painted[0].bounds.size.width)
      << "the second box follows the first without a gap";
}

}  // namespace
}  // namespace zuda::tests
