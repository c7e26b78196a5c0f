// A span measured, prepainted and painted with the real text system and the
// bundled fonts, in a window of the headless platform.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/asset/asset_manager.h"
#include "zuda/components/div.h"
#include "zuda/element/any_element.h"
#include "zuda/element/span.h"
#include "zuda/element/empty.h"
#include "zuda/element/span_layout_state.h"
#include "zuda/style/text_style.h"
#include "zuda/window/window.h"
#include "zuda/window/window_builder.h"
#include "zuda_text/testing/test_fonts.h"

namespace zuda_text {
namespace {

using zuda::element::AnyElement;
using zuda::element::SpanLayout;
using ::geometry::AvailableSpace;
using ::geometry::Bounds;
using ::geometry::Pixels;
using ::geometry::px;
using ::geometry::Size;
using zuda::style::TextStyleRefinement;
using zuda::window::Window;

// Over 200 px wide when unwrapped, as the first test checks, so widths of 50, 120 and 150 px are
// all too narrow for it on one line.
constexpr std::string_view kText = "The quick brown fox jumps over the lazy dog";

// Shows what its fixture gives it, when it gives anything.
struct TextView {
  static constexpr std::string_view type_name = "zuda_text::TextView";
  // Points at the fixture's own function object rather than a copy, so a test can assign it after
  // the window is open and the next frame shows it.
  const std::function<AnyElement()>* content;
  AnyElement render(Window&, zuda::entity::Context<TextView>&) {
    // Calling an empty std::function throws, and the tests that only measure never set one, so the
    // view falls back to an empty element.
    if (*content) return (*content)();
    return zuda::element::into_any_element(zuda::element::Empty{});
  }
};

// Members are initialized in the order declared, and that order matters: the text system is
// installed on the platform before the app is created from it, and `content` exists before the
// window's view takes its address.
struct SpanFixture : ::testing::Test {
  std::shared_ptr<zuda::testing::TestPlatform> platform = std::make_shared<zuda::testing::TestPlatform>();
  std::shared_ptr<LinuxTextSystem> text_system = testing::use_linux_text_system(*platform);
  std::shared_ptr<zuda::app::AppCell> cell =
      zuda::app::AppManager::create(std::make_shared<zuda::asset::EmptyAssetManager>(), platform);
  std::function<AnyElement()> content;
  zuda::windowing::AnyWindowHandle handle = cell->borrow_mut()->update_app([this](zuda::app::AppManager& manager) {
    return *manager.new_window(
        zuda::window::window_builder([this](Window&, zuda::app::App&) { return TextView{&content}; }));
  });


  // The borrow of the app is a temporary that lasts until `f` has returned, so `f` works through
  // the window and app it is handed instead of calling in_window() or draw() again.
  template <typename F>
  auto in_window(F f) {
    return *cell->borrow_mut()->update_window(handle, std::move(f));
  }

  // Draws a frame; how many glyphs it holds.
  std::size_t draw() {
    return in_window([](Window& window, zuda::app::App& app) {
      window.refresh();
      window.draw(app);
      // Sprites are counted per occurrence, not per distinct glyph: "Hello" gives 5 although its l
      // appears twice.
      return window.rendered_frame().scene.monochrome_sprites().size();
    });
  }

  // Lays a span over kText, measured into `layout`, out as a root under
  // `style` for `width` × max-content.
  static Size<Pixels> measure(Window& window, zuda::app::App& app, const SpanLayout& layout,
                              const TextStyleRefinement& style, AvailableSpace width) {
    // The layout runs inside the callback, while `style` is in force. Each call builds a new
    // element, so what one measurement leaves for the next, and for the test to read, is held
    // through the caller's `layout`.
    return window.with_text_style(style, [&] {
      AnyElement element = AnyElement::make(zuda::element::span(xstd::SharedString(kText)).set_span_layout(layout));
      return element.layout_as_root({width, AvailableSpace::max_content()}, window, app);
    });
  }
};

TextStyleRefinement nowrap() {
  TextStyleRefinement style;
  style.white_space = zuda::style::WhiteSpace::Nowrap;
  return style;
}

TEST_F(SpanFixture, MeasuresByItsWrapRules) {
  in_window([](Window& window, zuda::app::App& app) {
    const Pixels line_height = window.line_height();
    const SpanLayout natural_layout;
    const Size<Pixels> natural = measure(window, app, natural_layout, nowrap(), AvailableSpace::max_content());
    // Guards the [0] below. A failed ASSERT returns only from the lambda, which is enough here
    // because the whole test body is inside it.
    ASSERT_EQ(natural_layout.state()->borrow()->line_boxes.size(), 1u);
    // The span answers in whole pixels, rounded up: a shaped line of 310.2 px would have to
    // measure 311.
    const Pixels natural_width = natural_layout.state()->borrow()->line_boxes[0].size().width.ceil();
    EXPECT_EQ(natural.width, natural_width);
    // Makes sure the 50 and 120 px cases below are really narrower than the text; otherwise they
    // would prove nothing about wrapping.
    EXPECT_GT(natural.width.value, 200.0f);
    EXPECT_EQ(natural.height, line_height);

    TextStyleRefinement truncated = nowrap();
    truncated.text_overflow = zuda::style::TextOverflow::truncate("…");
    TextStyleRefinement clamped = nowrap();
    clamped.line_clamp = 2;
    struct Case {
      const char* name;
      TextStyleRefinement style;
      AvailableSpace width;
      // A negative value means that the exact width depends on where the lines break; such a case
      // checks only the 120 px limit.
      float expected_width;
      float expected_height;
    };
    // In the clamped case, text over 200 px wide needs at least two lines at 120 px. A height of
    // exactly two line heights therefore shows both that the clamp turned wrapping on in spite of
    // Nowrap and that it allowed no third line.
    const Case cases[] = {
        {"nowrap in a narrow width keeps its natural width", nowrap(), AvailableSpace(px(50)), natural.width.value,
         line_height.value},
        {"wrapping, min-content asks for no width", {}, AvailableSpace::min_content(), 0, line_height.value},
        {"an overflow marker under nowrap, min-content asks for no width", truncated, AvailableSpace::min_content(),
         0, line_height.value},
        {"a line clamp wraps under nowrap, two lines at most", clamped, AvailableSpace(px(120)), -1,
         2 * line_height.value},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // What the span measured, before the layout fits the root to the
      // space; a root asked for its min-content width is laid out at the
      // width its span answered, so there the root's width is the answer.
      const SpanLayout layout;
      const Size<Pixels> root = measure(window, app, layout, c.style, c.width);
      const Size<Pixels> size =
          c.width.kind() == AvailableSpace::Kind::MinContent ? root : *layout.state()->borrow()->size;
      if (c.expected_width >= 0) {
        EXPECT_EQ(size.width.value, c.expected_width);
      } else {
        EXPECT_LE(size.width.value, 120.0f);
      }
      EXPECT_EQ(size.height.value, c.expected_height);
    }
  });
}

TEST_F(SpanFixture, TheSameWrapWidthIsShapedOnceAndAnotherShapesAgain) {
  in_window([](Window& window, zuda::app::App& app) {
    const SpanLayout layout;
    const Size<Pixels> first = measure(window, app, layout, {}, AvailableSpace(px(150)));
    // The text must take more than one line at 150 px, or the height could not shrink at 400 px in
    // the last check.
    EXPECT_GT(first.height, window.line_height());
    // A measurement that shapes clears the bounds; one that reuses the last
    // size leaves them.
    const Bounds<Pixels> marker{{px(1), px(2)}, {px(3), px(4)}};
    // The mutable borrow ends with this statement, before the next measurement uses the same
    // state.
    layout.state()->borrow_mut()->bounds = marker;
    EXPECT_EQ(measure(window, app, layout, {}, AvailableSpace(px(150))), first);
    EXPECT_EQ(layout.bounds(), marker);

    // 400 px differs from the width last shaped for, so the text is shaped afresh: the marker
    // disappears and the text fits on fewer lines.
    const Size<Pixels> wider = measure(window, app, layout, {}, AvailableSpace(px(400)));
    EXPECT_EQ(layout.bounds(), std::nullopt);
    EXPECT_LT(wider.height, first.height);
  });
}

TEST_F(SpanFixture, AMinContentQueryThenAZeroWidthReusesTheShortcut) {
  in_window([](Window& window, zuda::app::App& app) {
    const SpanLayout layout;
    // Wrapping text answers a min-content query with zero width and one line height without
    // shaping anything, which is why no line boxes exist afterwards.
    const Size<Pixels> min = measure(window, app, layout, {}, AvailableSpace::min_content());
    EXPECT_EQ(min, (Size<Pixels>{px(0), window.line_height()}));
    EXPECT_TRUE(layout.state()->borrow()->line_boxes.empty());
    // A definite width of 0 is a different kind of request from min-content, yet it must get the
    // same answer, again without producing line boxes.
    EXPECT_EQ(measure(window, app, layout, {}, AvailableSpace(px(0))), min);
    EXPECT_TRUE(layout.state()->borrow()->line_boxes.empty());
  });
}

TEST_F(SpanFixture, AStringIsDrawnThroughItsSpanOneGlyphALetter) {
  content = [] { return zuda::element::into_any_element(xstd::SharedString("Hello")); };
  EXPECT_EQ(draw(), 5u);
}

// A row of fixed height asks its wrapping text for several widths, the
// last of them not the one it gives it; the text is drawn in the width it
// was given, whichever measurement came last.
TEST_F(SpanFixture, AWrappingTextInAFixedHeightRowIsDrawnInTheWidthItWasGiven) {
  const SpanLayout layout;
  // The lambda refers to the test's own `layout`, so the state filled in while drawing is the one
  // inspected below.
  content = [&layout] {
    zuda::components::Div row = zuda::components::div().stack_h();
    row.style().size.height = ::geometry::Length(::geometry::DefiniteLength(::geometry::AbsoluteLength(px(28))));
    // With 8 px on each side, the text is given the row's width less 16 px.
    row.style().padding.left = row.style().padding.right = ::geometry::DefiniteLength(::geometry::AbsoluteLength(px(8)));
    // A gap only separates neighbours, so with a single child it adds no width; the same holds for
    // the outer row.
    row.style().gap.width = ::geometry::DefiniteLength(::geometry::AbsoluteLength(px(4)));
    row.child_(zuda::element::span(xstd::SharedString("Filled")).set_span_layout(layout));
    zuda::components::Div outer = zuda::components::div().stack_h();
    outer.style().gap.width = ::geometry::DefiniteLength(::geometry::AbsoluteLength(px(12)));
    outer.style().justify_content = xlayout::AlignContent::FlexStart;
    outer.child_(std::move(row));
    zuda::components::Div top = zuda::components::div().stack_v();
    top.child_(std::move(outer));
    return zuda::element::into_any_element(std::move(top));
  };
  EXPECT_EQ(draw(), 6u);
  const auto state = layout.state()->borrow();
  ASSERT_EQ(state->line_boxes.size(), 1u);
  // A line box left over from a narrower measurement would show up here as more than one segment.
  EXPECT_EQ(state->line_boxes[0].segment_count(), 1u) << "one unbroken line";
  ASSERT_TRUE(state->bounds.has_value());
  // The bounds are the width the text was given and the line box is what was shaped; the line must
  // fit inside them.
  EXPECT_GE(state->bounds->size.width, state->line_boxes[0].size().width);
}

using SpanDeathTest = SpanFixture;

// The alias gives this suite a name ending in DeathTest, which googletest runs ahead of other
// suites. The statement dies in a child process, so the test itself carries on.
TEST_F(SpanDeathTest, PaintingBeforePrepaintStops) {
  EXPECT_DEATH(in_window([](Window& window, zuda::app::App& app) {
                 zuda::element::Span text = zuda::element::span(xstd::SharedString("x"));
                 zuda::element::NoState none;
                 // The span was just built, so neither layout nor prepaint has run on it when it
                 // is asked to paint.
                 text.paint(nullptr, {}, none, none, window, app);
               }),
               "prepaint should be completed for span layout");
}

}  // namespace
}  // namespace zuda_text
