/*
 * Exercises the window's scoped paint state: a content mask, paint layer, text style or rem size
 * holds while a callback runs and is undone when it returns. The tests nest such scopes inside the
 * fixture's window, paint quads or insert hitboxes there, and read the outcome from the window's
 * getters or from the next frame, where painted quads and hitboxes collect. What was in force at
 * the moment of painting travels with the quad or hitbox, so it can be checked after the scope has
 * closed.
 */
#include <gtest/gtest.h>

#include <optional>
#include <variant>

#include "geometry/rems.h"
#include "window/paint_fixture.h"
#include "zuda/scene/scene.h"

namespace zuda::tests {
namespace {

using geometry::Bounds;
using geometry::Pixels;
using geometry::px;
using hitbox::ContentMask;
using window::QuadParams;
using window::Window;

QuadParams solid(Bounds<Pixels> bounds) {
  return QuadParams{.bounds = bounds, .background = scene::Fill::from(color::Hsla{0, 0, 0, 1})};
}

TEST(ContentMasks, NestedMasksIntersectAndKeepTheirSign) {
  PaintFixture f;
  f.in_window([](Window& window, App&) {
    EXPECT_EQ(window.content_mask(), ContentMask{rect(0, 0, 1024, 768)});  // the viewport
    window.with_content_mask(ContentMask{rect(50, 50, 100, 100)}, [&] {
      window.with_content_mask(ContentMask{rect(0, 0, 100, 100)}, [&] {
        // The near edge is max(50, 0) = 50 and the far edge min(150, 100) = 100, which leaves 50 ×
        // 50.
        EXPECT_EQ(window.content_mask(), ContentMask{rect(50, 50, 50, 50)});
        window.paint_quad(solid(rect(60, 60, 10, 10)));
      });
      window.with_content_mask(ContentMask{rect(300, 300, 10, 10)}, [&] {
        // Disjoint masks are not clamped to zero: the origin is max(50, 300) = 300, the far edge
        // min(150, 310) = 150, and 150 − 300 gives −150.
        EXPECT_EQ(window.content_mask(), ContentMask{rect(300, 300, -150, -150)});
        window.paint_quad(solid(rect(50, 50, 100, 100)));  // clipped away by the scene
      });
      // No mask means no further narrowing; the enclosing mask stays, and the viewport does not
      // come back.
      window.with_content_mask(std::nullopt, [&] { EXPECT_EQ(window.content_mask(), ContentMask{rect(50, 50, 100, 100)}); });
    });
    EXPECT_EQ(window.content_mask(), ContentMask{rect(0, 0, 1024, 768)});
    const auto quads = window.next_frame().scene.quads();
    ASSERT_EQ(quads.size(), 1u);
    // The stored mask is the 50 × 50 intersection, not the quad's own 10 × 10 bounds.
    EXPECT_EQ(quads[0].content_mask.bounds, scaled_rect(50, 50, 50, 50));
  });
}

TEST(ContentMasks, AHitboxKeepsTheMaskItWasInsertedUnderAndIdsAreNeverReused) {
  PaintFixture f;
  const hitbox::HitboxId first = f.in_window([](Window& window, App&) {
    const hitbox::Hitbox hitbox = window.with_content_mask(
        ContentMask{rect(0, 0, 40, 40)}, [&] { return window.insert_hitbox(rect(20, 20, 50, 50), hitbox::HitboxBehavior::BlockMouse); });
    EXPECT_EQ(window.next_frame().hitboxes.back(), hitbox);
    EXPECT_EQ(hitbox.content_mask, ContentMask{rect(0, 0, 40, 40)});
    EXPECT_EQ(hitbox.behavior, hitbox::HitboxBehavior::BlockMouse);
    return hitbox.id;
  });
  f.in_window([&](Window& window, App& app) {
    window.draw(app);  // a new frame: the counter goes on
    // The id from the earlier update is the last one handed out, so the next must be exactly one
    // higher.
    EXPECT_EQ(window.insert_hitbox(rect(0, 0, 1, 1), hitbox::HitboxBehavior::Normal).id, first + 1);
  });
}

TEST(PaintLayer, OneOrderInsideAVisibleLayerAndNoLayerOutsideTheViewport) {
  PaintFixture f;
  f.in_window([](Window& window, App&) {
    scene::Scene& scene = window.next_frame().scene;
    window.paint_quad(solid(rect(0, 0, 10, 10)));
    window.paint_layer(rect(2000, 2000, 50, 50), [&] { window.paint_quad(solid(rect(0, 0, 10, 10))); });
    // The layer at 2000 lies outside the 1024 × 768 viewport, so no layer starts, yet its callback
    // still runs and its quad is painted.
    EXPECT_EQ(std::ranges::count_if(scene.paint_operations(),
                                    [](const auto& op) { return std::holds_alternative<scene::LayerStart>(op); }),
              0);
    // Unrelated, overlapping quads would each take a new order; inside the layer they share one.
    window.paint_layer(rect(0, 0, 100, 100), [&] {
      window.paint_quad(solid(rect(0, 0, 10, 10)));
      window.paint_quad(solid(rect(0, 0, 10, 10)));
    });
    scene.finish();
    const auto quads = scene.quads();
    // One quad before the layers, one from the off-screen callback and two inside the visible
    // layer.
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_EQ(quads[2].order, quads[3].order);
    EXPECT_GT(quads[2].order, quads[1].order);
    // Operations 0 and 1 are the two quads painted outside a layer, so the visible layer's start
    // is number 2.
    EXPECT_EQ(std::get<scene::LayerStart>(scene.paint_operations()[2]).bounds, scaled_rect(0, 0, 100, 100));
  });
}

TEST(TextStyleScope, RefinementsStackAndSetTheLineHeight) {
  PaintFixture f;
  f.in_window([](Window& window, App&) {
    EXPECT_EQ(window.line_height(), px(26));  // 1.618034 × 16, rounded
    window.with_text_style(std::nullopt, [&] { EXPECT_TRUE(window.text_style_stack().empty()); });
    style::TextStyleRefinement rems;
    rems.line_height = geometry::DefiniteLength(geometry::AbsoluteLength(geometry::rems(1.5f)));
    rems.font_size = geometry::AbsoluteLength(px(40));
    // The refinement was built before this scope, so 1.5 × 10 = 15 px shows that rems are resolved
    // inside it; taken from the font size, the line would be 60 px.
    window.with_rem_size(px(10), [&] {
      window.with_text_style(rems, [&] {
        EXPECT_EQ(window.text_style_stack().size(), 1u);
        EXPECT_EQ(window.line_height(), px(15));  // 1.5 rem, whatever the font size
        EXPECT_EQ(window.text_style().font_size, geometry::AbsoluteLength(px(40)));
      });
    });
    EXPECT_TRUE(window.text_style_stack().empty());
  });
}

}  // namespace
}  // namespace zuda::tests
