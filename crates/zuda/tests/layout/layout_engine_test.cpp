/*
 * Checks how styles turn into the layout engine's device-pixel styles, and how a window hands
 * sizes over and reads logical bounds back. The first test calls to_layout alone and compares
 * whole engine styles. The window tests request nodes from the leaves up, because a parent's
 * request takes its children's ids, then solve from the root and read bounds. Scales of 1.5 and 2
 * make a missing or doubled conversion show in the numbers. The death tests pin the messages with
 * which wrong use stops the process.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "geometry/rems.h"
#include "pixel_bounds.h"
#include "zuda/layout/layout_engine.h"
#include "zuda/style/style.h"

namespace zuda::tests {
namespace {

using geometry::AvailableSpace;
using geometry::Bounds;
using geometry::Pixels;
using geometry::px;
using geometry::rems;
using geometry::relative;
using geometry::Size;
using layout::LayoutId;
using style::Style;
using window::Window;
namespace engine = ::xlayout;

// Both axes are fixed lengths in logical pixels, whatever the window's scale; the expected bounds
// in the tests are logical too.
Size<AvailableSpace> definite(float width, float height) { return {px(width), px(height)}; }

TEST(ToLayout, EachStyleRuleReachesTheEngineInDevicePixels) {
  using engine::Dimension;
  using engine::LengthPercentage;
  using engine::LengthPercentageAuto;
  // Each case edits a default Style and a default engine::Style side by side. Since the whole
  // engine styles are compared, a rule that spills into a neighbouring field fails just like one
  // that is not converted.
  struct Case {
    std::string rule;
    std::function<void(Style&)> style;
    std::function<void(engine::Style&)> expected;  // applied to the engine's defaults
  };
  // At scale 2 with a rem size of 16: 1 px is 2 device pixels, 1 rem 32.
  const std::vector<Case> cases = {
      {"1. enumerations copied, unset alignments stay unset",
       [](Style& s) {
         s.display = style::Display::Grid;
         s.position = style::Position::Absolute;
         s.overflow = {style::Overflow::Hidden, style::Overflow::Scroll};
         s.align_items = style::AlignItems::Center;
         s.justify_content = style::AlignContent::SpaceBetween;
         s.flex_direction = style::FlexDirection::Column;
         s.flex_wrap = style::FlexWrap::Wrap;
       },
       [](engine::Style& e) {
         e.display = engine::Display::Grid;
         e.position = engine::Position::Absolute;
         e.overflow = {engine::Overflow::Hidden, engine::Overflow::Scroll};
         e.align_items = engine::AlignItems::Center;
         e.justify_content = engine::AlignContent::SpaceBetween;
         e.flex_direction = engine::FlexDirection::Column;
         e.flex_wrap = engine::FlexWrap::Wrap;
       }},
      {"2. scrollbar width", [](Style& s) { s.scrollbar_width = px(6); }, [](engine::Style& e) { e.scrollbar_width = 12; }},
      {"3. insets: pixels, rems, a fraction, auto",
       [](Style& s) {
         // The rem resolves to 16 px and then doubles to 32, and 10 px doubles to 20, but the
         // fraction is relative to the parent and must not be scaled. The bottom edge is set on
         // neither side, so it checks the default.
         s.inset.top = rems(1);
         s.inset.right = relative(0.5f);
         s.inset.left = px(10);
       },
       [](engine::Style& e) {
         e.inset.top = LengthPercentageAuto::length(32);
         e.inset.right = LengthPercentageAuto::percent(0.5f);
         e.inset.left = LengthPercentageAuto::length(20);
       }},
      {"4. size, min and max",
       [](Style& s) {
         s.size.width = px(10);
         s.min_size.width = relative(0.25f);
         s.max_size.height = rems(1);
       },
       [](engine::Style& e) {
         e.size.width = Dimension::length(20);
         e.min_size.width = Dimension::percent(0.25f);
         e.max_size.height = Dimension::length(32);
       }},
      {"5. aspect ratio", [](Style& s) { s.aspect_ratio = 1.5f; }, [](engine::Style& e) { e.aspect_ratio = 1.5f; }},
      {"6. margin, padding, border widths",
       [](Style& s) {
         s.margin.top = px(3);
         s.margin.left = geometry::Length::auto_();
         s.padding.right = relative(0.1f);
         s.border_widths.bottom = px(1);
       },
       [](engine::Style& e) {
         // Margins may be auto and so use LengthPercentageAuto, while padding and border widths
         // use LengthPercentage, which the expected side builds without an auto form.
         e.margin.top = LengthPercentageAuto::length(6);
         e.margin.left = LengthPercentageAuto::auto_();
         e.padding.right = LengthPercentage::percent(0.1f);
         e.border_widths.bottom = LengthPercentage::length(2);
       }},
      {"7. gap",
       [](Style& s) { s.gap = {px(4), relative(0.5f)}; },
       [](engine::Style& e) { e.gap = {LengthPercentage::length(8), LengthPercentage::percent(0.5f)}; }},
      {"8. flex basis and factors",
       [](Style& s) {
         s.flex_basis = px(10);
         // Grow and shrink are ratios without a unit, so they pass unscaled while the basis beside
         // them doubles. The shrink of 0 must arrive as 0 and not be taken for an unset value.
         s.flex_grow = 2;
         s.flex_shrink = 0;
       },
       [](engine::Style& e) {
         e.flex_basis = Dimension::length(20);
         e.flex_grow = 2;
         e.flex_shrink = 0;
       }},
      {"9. grid counts become templates of equal tracks",
       [](Style& s) {
         s.grid_cols = 3;
         s.grid_rows = 2;
       },
       [](engine::Style& e) {
         // A minimum of 0 instead of auto lets a track become narrower than its content, so the
         // tracks stay equal even when one cell holds something wide. Three columns become one
         // repetition of 3 such tracks, not three separate entries.
         const engine::TrackSizing share =
             engine::TrackSizing::minmax(Dimension::length(0), engine::MaxTrackSizing::fraction(1));
         e.grid_template_columns = {engine::TrackRepetition{3, {share}}};
         e.grid_template_rows = {engine::TrackRepetition{2, {share}}};
       }},
      {"10. grid location: lines, spans and auto",
       [](Style& s) {
         // The first pair is the start and end of the row, the second those of the column. Line
         // numbers and spans are counts, so the scale of 2 leaves them alone, and the negative
         // line keeps its sign.
         s.grid_location = style::GridLocation{
             {geometry::GridPlacement::line(1), geometry::GridPlacement::line(3)},
             {geometry::GridPlacement::line(-1), geometry::GridPlacement::span(2)}};
       },
       [](engine::Style& e) {
         e.grid_row = {engine::GridPlacement::line_at(1), engine::GridPlacement::line_at(3)};
         e.grid_column = {engine::GridPlacement::line_at(-1), engine::GridPlacement::span_of(2)};
       }},
      {"the defaults: auto stays auto, no grid count gives an empty template", [](Style&) {}, [](engine::Style&) {}},
  };
  for (const Case& c : cases) {
    Style style;
    c.style(style);
    // A fresh pair for each case keeps one rule's edits out of the next.
    engine::Style expected;
    c.expected(expected);
    EXPECT_EQ(layout::to_layout(style, px(16), 2.0f), expected) << c.rule;
  }
}

// EXPECT_DEATH runs its statement in a child process and matches the error output against a
// regular expression, hence the escaped parentheses. One id was issued by this engine and outlived
// clear, the other was made by default construction; both must stop instead of answering with some
// other node's bounds.
TEST(LayoutEngineDeathTest, AnIdFromBeforeClearOrNeverIssuedStops) {
  layout::LayoutEngine engine;
  const LayoutId stale = engine.request_layout(Style{}, px(16), 1.0f, {});
  engine.clear();
  EXPECT_DEATH(engine.layout_bounds(stale, 1.0f), "not in the tree \\(stale after clear, or foreign\\)");
  EXPECT_DEATH(engine.layout_bounds(LayoutId{}, 1.0f), "not in the tree");
}

// An application with one window, entered through update_window.
struct LayoutFixture : AppFixture {
  // The initializer runs after the AppFixture base is constructed, so the application exists by
  // the time the window opens.
  windowing::AnyWindowHandle handle = open_window("layout");

  template <typename F>
  auto in_window(F f) {
    // The result of update_window is dereferenced without a check, so this relies on the update
    // having run.
    return *update_window(handle, std::move(f));
  }
  // Sets the scale on the platform's side of the window. The tests call it before in_window, so
  // that everything in the closure runs at one scale.
  void set_scale_factor(float scale) { platform->window(handle)->set_scale_factor(scale); }
};

Style sized(float width, float height) {
  Style style;
  style.size = {px(width), px(height)};
  return style;
}

// The 5 px of padding and the 10 × 7 child are 10, 20 and 14 in device pixels, and reading back
// halves them again. The root sets no size: it fills the 100 px of width on offer but takes only
// its child's 7 px of height, not the 50.
TEST(LayoutEngine, ScaleTwoHandsDevicePixelsOverAndReadsLogicalBack) {
  LayoutFixture f;
  f.set_scale_factor(2);
  f.in_window([](Window& window, App& app) {
    Style padded;
    padded.padding.left = px(5);
    const LayoutId child = window.request_layout(sized(10, 7), std::optional<LayoutId>(), app);
    const LayoutId root = window.request_layout(padded, std::optional(child), app);
    window.compute_layout(root, definite(100, 50), app);
    EXPECT_EQ(window.layout_bounds(child), bounds(5, 0, 10, 7));
    EXPECT_EQ(window.layout_bounds(root), bounds(0, 0, 100, 7));
  });
}

TEST(LayoutEngine, AMeasuredLeafSpeaksLogicalPixelsAtScaleTwo) {
  LayoutFixture f;
  f.set_scale_factor(2);
  f.in_window([](Window& window, App& app) {
    // The measure closure holds a reference to this vector and runs during compute_layout, so the
    // vector has to be declared outside it and outlive the solve.
    std::vector<std::pair<Size<std::optional<Pixels>>, Size<AvailableSpace>>> asked;
    Style leaf_style;
    leaf_style.size.width = px(50);
    const LayoutId leaf = window.request_measured_layout(
        leaf_style, [&](Size<std::optional<Pixels>> known, Size<AvailableSpace> space, Window&, App&) {
          asked.emplace_back(known, space);
          return Size<Pixels>{px(20), px(15)};
        });
    const LayoutId root = window.request_layout(Style{}, std::optional(leaf), app);
    window.compute_layout(root, definite(200, 100), app);

    // Without this, a leaf that was never measured would let the loop below pass with nothing
    // checked.
    ASSERT_FALSE(asked.empty());
    // A solve may measure a leaf more than once, so the checks apply to each call and not to their
    // number. The width is known from the leaf's style and also replaces the root's 200 as the
    // available width; unconverted values would read 100 and 200 instead of 50 and 100.
    for (const auto& [known, space] : asked) {
      EXPECT_EQ(known.width, std::optional(px(50)));
      EXPECT_EQ(known.height, std::nullopt);
      EXPECT_EQ(space.width, AvailableSpace(px(50)));
      EXPECT_EQ(space.height, AvailableSpace(px(100)));
    }
    // The 15 answered is 30 device pixels in the engine and 15 again read back.
    EXPECT_EQ(window.layout_bounds(leaf), bounds(0, 0, 50, 15));
    EXPECT_EQ(window.layout_bounds(root), bounds(0, 0, 200, 15));
  });
}

TEST(LayoutEngine, AMeasuredWidthKeepsAllOfItselfOnAFractionalScale) {
  // A text 397 px wide is 595.5 device pixels at scale 1.5. Where it starts
  // after a spacer, the grid can round its edges a pixel closer together,
  // leaving it less than it measured: a heading then wraps its last word.
  struct Case {
    const char* label;
    float spacer;
  };
  // With a spacer of 1 px the text runs from 1.5 to 597 device pixels. Rounding the edges to 2 and
  // 597 leaves 595, or about 396.7 px, which is less than the 397 measured. At the left edge,
  // 595.5 rounds to 596 and nothing is lost, so that case alone would not show the problem.
  for (const Case& c : {Case{"at the left edge", 0}, Case{"after one pixel", 1}, Case{"after two pixels", 2},
                        Case{"after a third", 1.0f / 3}}) {
    LayoutFixture f;
    f.set_scale_factor(1.5f);
    f.in_window([&](Window& window, App& app) {
      const LayoutId spacer = window.request_layout(sized(c.spacer, 10), std::optional<LayoutId>(), app);
      const LayoutId text = window.request_measured_layout(
          Style{}, [](Size<std::optional<Pixels>>, Size<AvailableSpace>, Window&, App&) {
            return Size<Pixels>{px(397), px(20)};
          });
      Style row;
      // In a flex row an item's width comes from its content, and 800 px leaves room for both
      // items, so the text is not shrunk and its width depends on the measure and the rounding
      // alone.
      row.display = style::Display::Flex;
      row.align_items = style::AlignItems::FlexStart;
      const LayoutId root = window.request_layout(row, std::vector{spacer, text}, app);
      window.compute_layout(root, definite(800, 100), app);
      // At least and not exactly 397, since a whole number of device pixels can be a little wider:
      // 596 / 1.5 is about 397.3.
      EXPECT_GE(window.layout_bounds(text).size.width.value, 397.0f) << c.label;
    });
  }
}

TEST(LayoutEngine, ASecondSolveKeepsTheMemoOnlyForTheSameSpace) {
  LayoutFixture f;
  f.in_window([](Window& window, App& app) {
    // The leaf answers a wider content on every measure, so each solve places
    // it differently; the memo decides which answer layout_bounds gives.
    float width = 10;
    // The closure changes width by reference, so the count carries on from one solve to the next
    // and a repeated measure cannot give an earlier answer.
    const LayoutId leaf = window.request_measured_layout(
        Style{}, [&](Size<std::optional<Pixels>>, Size<AvailableSpace>, Window&, App&) {
          const Size<Pixels> answer{px(width), px(10)};
          width += 10;
          return answer;
        });
    Style row;
    row.display = style::Display::Flex;
    row.align_items = style::AlignItems::FlexStart;
    const LayoutId root = window.request_layout(row, std::optional(leaf), app);

    window.compute_layout(root, definite(300, 100), app);
    const Bounds<Pixels> first = window.layout_bounds(leaf);
    window.compute_layout(root, definite(300, 100), app);
    EXPECT_EQ(window.layout_bounds(leaf), first) << "an equal second solve keeps the memo";

    window.compute_layout(root, definite(250, 100), app);
    const Bounds<Pixels> other_space = window.layout_bounds(leaf);
    EXPECT_NE(other_space, first) << "another space answers the new layout";
    // The space shrank from 300 to 250 while the leaf grew, so the new width can only come from a
    // later measure, not from fitting the old answer into the new space.
    EXPECT_GT(other_space.size.width, first.size.width);
  });
}

// A measure closure receives the window while the solve that called it is still running, but it
// must not request nodes through it. The nested request ends the process with the message matched
// below.
TEST(LayoutEngineDeathTest, ALayoutRequestFromAMeasureClosureStops) {
  LayoutFixture f;
  EXPECT_DEATH(f.in_window([](Window& window, App& app) {
    const LayoutId leaf = window.request_measured_layout(
        Style{}, [](Size<std::optional<Pixels>>, Size<AvailableSpace>, Window& inner, App& app) {
          (void)inner.request_layout(Style{}, std::optional<LayoutId>(), app);
          // Not reached when the test passes; it gives the closure the return type a measure
          // needs.
          return Size<Pixels>{};
        });
    // The leaf is solved as the root and its style sets no size, so the solve has to ask the
    // closure.
    window.compute_layout(leaf, definite(100, 100), app);
  }),
               "called `Option::unwrap\\(\\)` on a `None` value");
}

}  // namespace
}  // namespace zuda::tests
