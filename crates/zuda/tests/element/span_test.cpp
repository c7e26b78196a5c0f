#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "color/hsla.h"
#include "geometry/pixels.h"
#include "xlog/testing/log_capture.h"
#include "components/box_fixture.h"
#include "zuda/components/canvas.h"
#include "zuda/element/span.h"
#include "zuda/element/span_builder.h"
#include "zuda/element/span_layout_state.h"
#include "zuda/line/line_box.h"
#include "zuda/line/line_style_run.h"
#include "zuda/testing/fake_text_system.h"
#include "zuda/text_system/line_run.h"
#include "zuda/text_system/text_shaper.h"
#include "zuda/text_system/window_text_system.h"

namespace zuda::tests {
namespace {

using element::SpanBuilder;
using element::SpanLayout;
using element::SpanLink;
using geometry::Pixels;
using geometry::px;
using style::SpanStyle;
using style::SpanStyleRun;
using style::TextStyleRefinement;

//-----------------------------------------------------------------------------
// Builder
//-----------------------------------------------------------------------------

TextStyleRefinement weight(float value) {
  TextStyleRefinement style;
  style.font_weight = font::FontWeight{value};
  return style;
}

TextStyleRefinement colour(color::Hsla value) {
  TextStyleRefinement style;
  style.color = value;
  return style;
}

TEST(SpanBuilder, NestedStylesRefineAndPoppingRestoresTheEnclosingOne) {
  const color::Hsla red{0.0f, 1.0f, 0.5f, 1.0f};
  SpanBuilder builder;
  builder.add_text_style_(weight(700)).add_text_("P1").add_text_style_(colour(red)).add_text_("P2");
  builder.remove_text_style_().add_text_("P3").remove_text_style_();
  builder.remove_text_style_().add_text_("P4").add_text_("");

  SpanStyle a;
  a.font_weight = font::FontWeight{700};
  SpanStyle a_and_b = a;
  a_and_b.color = red;
  const std::vector<SpanStyleRun> expected{{a, 2}, {a_and_b, 2}, {a, 2}, {std::nullopt, 2}, {std::nullopt, 0}};
  EXPECT_EQ(builder.span_style_runs(), expected);
  EXPECT_EQ(builder.text(), "P1P2P3P4");

  const element::Span built = std::move(builder).build_span();
  EXPECT_EQ(built.text(), "P1P2P3P4");
  ASSERT_TRUE(built.span_style_runs());
  EXPECT_EQ(*built.span_style_runs(), expected);
}

// Over a text the caller holds, the pieces make their runs and the span
// shares that text's bytes; pieces that do not add up to it say so.
TEST(SpanBuilder, OverAGivenTextThePiecesMakeRunsAndTheSpanSharesIt) {
  const xstd::SharedString kept(std::string_view("P1P2"));
  SpanBuilder builder;
  builder.over_text_(kept).add_text_style_(weight(700)).add_text_("P1").remove_text_style_().add_text_("P2");
  EXPECT_TRUE(builder.pieces_fit_text());
  EXPECT_EQ(builder.text(), "") << "no copy of the pieces";
  SpanStyle bold;
  bold.font_weight = font::FontWeight{700};
  const std::vector<SpanStyleRun> expected{{bold, 2}, {std::nullopt, 2}};
  std::optional<element::SpanAndLinks> built = std::move(builder).build_span_and_span_links();
  ASSERT_TRUE(built.has_value());
  EXPECT_EQ(built->span.text().data(), kept.data()) << "the very bytes";
  ASSERT_TRUE(built->span.span_style_runs());
  EXPECT_EQ(*built->span.span_style_runs(), expected);

  const struct {
    const char* name;
    std::vector<std::string_view> pieces;
    bool fits;
    bool built;
  } cases[] = {
      {"fewer bytes", {"P1"}, false, true},
      {"more bytes", {"P1P2", "P3"}, false, true},
      {"no piece", {}, false, false},
      {"only empty pieces", {"", ""}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SpanBuilder over;
    over.over_text_(kept);
    for (const std::string_view piece : c.pieces) over.add_text_(piece);
    EXPECT_EQ(over.pieces_fit_text(), c.fits);
    const std::optional<element::SpanAndLinks> made = std::move(over).build_span_and_span_links();
    ASSERT_EQ(made.has_value(), c.built);
    if (made) {
      EXPECT_EQ(made->span.text().data(), kept.data()) << "shows the text it was given";
    }
  }
}

TEST(SpanBuilder, OnlyTheSpanStyleFieldsOfARefinementReachTheRun) {
  TextStyleRefinement layout_only;
  layout_only.white_space = style::WhiteSpace::Nowrap;
  layout_only.line_clamp = 2;
  layout_only.text_align = style::TextAlign::Center;
  SpanBuilder builder;
  builder.add_text_style_(layout_only).add_text_("x");
  EXPECT_EQ(builder.span_style_runs(), (std::vector<SpanStyleRun>{{SpanStyle{}, 1}}));

  SpanStyle explicit_style;
  explicit_style.fade_out = 0.5f;
  builder.add_text_and_span_style_("yz", explicit_style);
  EXPECT_EQ(builder.span_style_runs().back(), (SpanStyleRun{explicit_style, 2}));
}

TEST(SpanBuilder, EmptyTextBuildsNoSpanWithLinksButAnEmptySpan) {
  SpanBuilder empty;
  empty.add_text_("").add_text_("").add_span_link_({"https://a", {0, 0}});
  EXPECT_FALSE(SpanBuilder(empty).build_span_and_span_links().has_value());
  EXPECT_FALSE(SpanBuilder().build_span_and_span_links().has_value());
  const element::Span span = std::move(empty).build_span();
  EXPECT_EQ(span.text(), "");
  ASSERT_TRUE(span.span_style_runs());
  EXPECT_EQ(*span.span_style_runs(), (std::vector<SpanStyleRun>{{std::nullopt, 0}, {std::nullopt, 0}}));

  SpanBuilder linked;
  linked.add_text_("see ").add_span_link_({"https://b", {4, 9}}).add_text_("there").add_span_link_({"https://a", {0, 3}});
  std::optional<element::SpanAndLinks> built = std::move(linked).build_span_and_span_links();
  ASSERT_TRUE(built.has_value());
  EXPECT_EQ(built->span.text(), "see there");
  EXPECT_EQ(built->span_links, (std::vector<SpanLink>{{"https://b", {4, 9}}, {"https://a", {0, 3}}}));
}

//-----------------------------------------------------------------------------
// Layout queries
//-----------------------------------------------------------------------------

// Three hard lines "aa", "bb", "cc", 10 px a character, 20, 30 and 20 px
// tall, the span's top at 200.
struct SpanQueries : ::testing::Test {
  // Every level on, so the queries' debug lines are formatted too.
  xlog::testing::LogCapture capture;
  SpanLayout layout;

  SpanQueries() {
    text_system::TextShaper shaper(std::make_shared<zuda::testing::FakeTextSystem>());
    const auto run = [](std::size_t len, float line_height) {
      text_system::LineRun line_run;
      line_run.len = len;
      line_run.font_size = px(20);
      line_run.line_height = px(line_height);
      return line_run;
    };
    const std::vector<text_system::LineRun> runs{run(3, 20), run(3, 30), run(2, 20)};
    auto state = layout.state()->borrow_mut();
    state->line_boxes = shaper.shape("aa\nbb\ncc", runs, std::nullopt, px(20), std::nullopt, std::nullopt, std::nullopt);
    state->line_height = px(20);
  }

  void place() { layout.state()->borrow_mut()->bounds = geometry::Bounds<Pixels>{{px(100), px(200)}, {px(60), px(70)}}; }
};

TEST_F(SpanQueries, ThePointUnderALineBoxAnswersItsByte) {
  place();
  ASSERT_EQ(layout.state()->borrow()->line_boxes.size(), 3u);
  struct Case {
    const char* name;
    float x, y;
    std::optional<std::size_t> expected;
  };
  const Case cases[] = {
      {"above the span", 100, 199.5f, std::nullopt},
      {"the top of the first line", 100, 200, 0},
      {"the bottom edge of the second line belongs to it", 110, 250, 4},
      {"just below it, the third line", 100, 250.5f, 6},
      {"below every line: the bytes the lines cover", 100, 400, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(layout.utf8_ix_from_position({px(c.x), px(c.y)}), c.expected);
  }
}

TEST_F(SpanQueries, ACaretStaysOnItsLineAndPastTheEndGoesToTheCorner) {
  place();
  EXPECT_EQ(layout.position_height_from_utf8_ix(0), (line::PositionHeight{{px(100), px(200)}, px(20)}));
  // "aa" ends at 2: the caret before the line break is still on the first line.
  EXPECT_EQ(layout.position_height_from_utf8_ix(2).position, (geometry::Point<Pixels>{px(120), px(200)}));
  EXPECT_EQ(layout.position_height_from_utf8_ix(3).position, (geometry::Point<Pixels>{px(100), px(220)}));
  EXPECT_EQ(layout.position_height_from_utf8_ix(8).position, (geometry::Point<Pixels>{px(120), px(250)}));
  EXPECT_EQ(layout.position_height_from_utf8_ix(9), (line::PositionHeight{{px(160), px(270)}, px(20)}));
}

TEST_F(SpanQueries, BeforePrepaintTheAnswersAreRelativeToTheOrigin) {
  EXPECT_EQ(layout.bounds(), std::nullopt);
  EXPECT_EQ(layout.position_height_from_utf8_ix(3).position, (geometry::Point<Pixels>{px(0), px(20)}));
  EXPECT_EQ(layout.utf8_ix_from_position({px(0), px(-1)}), std::nullopt);
  EXPECT_EQ(fmt::format("{}", layout), "SpanLayout { bounds: None, line_box_count: 3 }");
}

TEST_F(SpanQueries, OncePlacedTheDebugFormShowsTheBounds) {
  place();
  const std::string form = fmt::format("{}", layout);
  EXPECT_TRUE(form.starts_with("SpanLayout { bounds: Some(Bounds {")) << form;
  EXPECT_TRUE(form.ends_with("line_box_count: 3 }")) << form;
}

TEST(SpanLayoutWithoutLines, AnswersZeroBelowItsTop) {
  const SpanLayout layout;
  EXPECT_EQ(layout.utf8_ix_from_position({px(0), px(0)}), 0u);
  EXPECT_EQ(layout.utf8_ix_from_position({px(5), px(100)}), 0u);
  EXPECT_EQ(layout.position_height_from_utf8_ix(4), line::PositionHeight{});
}

//-----------------------------------------------------------------------------
// A span that grows
//-----------------------------------------------------------------------------

// A span over lines "line 0" … in a window, each line's number in a colour
// of its own, with the number of lines the frame's layout looked up (shaped
// or found in the line cache), read once the span is laid out.
struct GrowingSpan : BoxFixture {
  SpanLayout layout;
  std::size_t lines_looked_up = 0;

  static std::vector<SpanStyleRun> runs_of(std::string_view text, std::size_t recoloured_line) {
    std::vector<SpanStyleRun> runs;
    std::size_t line = 0;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = std::min(text.find('\n', at), text.size());
      const std::size_t word = std::min(end - at, std::size_t{5});
      SpanStyle number;
      number.color = color::Hsla{line == recoloured_line ? 0.5f : 0.1f, 1, 0.5f, 1};
      runs.push_back({std::nullopt, word});
      runs.push_back({number, end - at - word + (end < text.size() ? 1 : 0)});
      at = end + 1;
      ++line;
    }
    return runs;
  }

  void show(std::string_view text, SpanLayout& into, std::size_t recoloured_line = SIZE_MAX) {
    const xstd::SharedString shown(text);
    draw([&, shown](window::Window&, App&) {
      element::Span span = element::span(shown).set_span_layout(into);
      span.set_span_style_runs_(runs_of(shown.view(), recoloured_line));
      components::Canvas<int> after([](const geometry::Bounds<Pixels>&, window::Window&, App&) { return 0; },
                                    [this](const geometry::Bounds<Pixels>&, int, window::Window& window, App&) {
                                      lines_looked_up =
                                          window.text_system()->text_shaper()->line_box_state_cache().line_layout_index();
                                    });
      return components::div().child(std::move(span)).child(std::move(after));
    });
  }

  // Where each of `of`'s lines starts and how wide and tall it is.
  static std::vector<std::tuple<std::size_t, std::size_t, float, float>> lines(const SpanLayout& of) {
    std::vector<std::tuple<std::size_t, std::size_t, float, float>> found;
    for (const line::LineBox& line_box : of.state()->borrow()->line_boxes) {
      found.emplace_back(line_box.utf8_ix, line_box.len(), line_box.size().width.value, line_box.size().height.value);
    }
    return found;
  }
};

// A piece appended to a long span lays out the line it lengthens and the
// lines it adds, not the span's; a piece that changes an earlier line's
// style lays out the lines from there on. Either way the lines are those of
// the whole text shaped at once.
TEST(GrowingSpan, APieceLaysOutOnlyTheLinesItChangesOrAdds) {
  GrowingSpan f;
  std::string text;
  for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + "\n";
  text += "last";
  f.show(text, f.layout);
  ASSERT_GE(f.lines_looked_up, 201u);

  const struct {
    const char* name;
    std::string_view piece;
    std::size_t recoloured_line;
    std::size_t at_most;  // lines looked up
  } pieces[] = {
      {"a word on the last line", " word", SIZE_MAX, 1},
      {"a line break", "\n", SIZE_MAX, 2},
      {"three lines", "one\ntwo\nthree", SIZE_MAX, 3},
      {"an earlier line restyled", " more", 150, 55},
  };
  for (const auto& c : pieces) {
    SCOPED_TRACE(c.name);
    text += c.piece;
    f.show(text, f.layout, c.recoloured_line);
    EXPECT_LE(f.lines_looked_up, c.at_most);
    SpanLayout whole;
    f.show(text, whole, c.recoloured_line);
    EXPECT_EQ(GrowingSpan::lines(f.layout), GrowingSpan::lines(whole));
  }
}

// The colour of each byte of `of`'s lines, line breaks left out.
std::vector<color::Hsla> colours(const SpanLayout& of) {
  std::vector<color::Hsla> found;
  for (const line::LineBox& line_box : of.state()->borrow()->line_boxes) {
    for (const line::LineStyleRun& run : line_box.line_style_runs) found.insert(found.end(), run.len, run.color);
  }
  return found;
}

// Runs handed as grown from earlier ones, keeping all but the last line's,
// draw as the same runs handed afresh: from the runs the span was last laid
// out with, whose line runs it keeps, and from runs it never had.
TEST(GrowingSpan, RunsGrownFromEarlierOnesDrawAsIfHandedAfresh) {
  using Runs = std::shared_ptr<const std::vector<SpanStyleRun>>;
  std::string text;
  for (int i = 0; i < 20; ++i) text += "line " + std::to_string(i) + "\n";
  const std::string grown_text = text + "grown\nlast";
  text += "last";
  const auto runs_of = [](std::string_view of) {
    return std::make_shared<const std::vector<SpanStyleRun>>(GrowingSpan::runs_of(of, 7));
  };
  for (const bool laid_out_with_earlier : {true, false}) {
    SCOPED_TRACE(laid_out_with_earlier ? "grown from the runs laid out" : "grown from other runs");
    GrowingSpan f;
    const Runs earlier = runs_of(text);
    const Runs laid_out = laid_out_with_earlier ? earlier : runs_of(text);
    const auto show = [&](const std::string& shown, SpanLayout& into, const Runs& runs, const Runs& from) {
      f.draw([&, shown = xstd::SharedString(shown)](window::Window&, App&) {
        element::Span span = element::span(shown).set_span_layout(into);
        if (from) {
          span.set_span_style_runs_(runs, from, from->size() - 2);
        } else {
          span.set_span_style_runs_(runs);
        }
        return components::div().child(std::move(span));
      });
    };
    show(text, f.layout, laid_out, nullptr);
    const Runs grown = runs_of(grown_text);
    ASSERT_TRUE(std::equal(earlier->begin(), earlier->end() - 2, grown->begin()));
    show(grown_text, f.layout, grown, earlier);
    SpanLayout whole;
    show(grown_text, whole, grown, nullptr);
    EXPECT_EQ(colours(f.layout), colours(whole));
    EXPECT_EQ(GrowingSpan::lines(f.layout), GrowingSpan::lines(whole));
  }
}


//-----------------------------------------------------------------------------
// A span whose layout asks for its unbroken width first
//-----------------------------------------------------------------------------

// A wrapping span as the item of a flex row `width` wide, which measures it
// unbroken for its basis and then at the width it settles on; with the
// number of lines the frame's layout looked up.
struct SpanInARow : BoxFixture {
  std::size_t lines_looked_up = 0;

  void show(const xstd::SharedString& text, float width, SpanLayout& into) {
    draw([&, text, width](window::Window&, App&) {
      components::Div row = components::div();
      row.style().display = xlayout::Display::Flex;
      row.style().flex_direction = xlayout::FlexDirection::Row;
      row.style().size.width = geometry::Length(px(width));
      components::Canvas<int> after([](const geometry::Bounds<Pixels>&, window::Window&, App&) { return 0; },
                                    [this](const geometry::Bounds<Pixels>&, int, window::Window& window, App&) {
                                      lines_looked_up =
                                          window.text_system()->text_shaper()->line_box_state_cache().line_layout_index();
                                    });
      return components::div().child(std::move(row).child(element::span(text).set_span_layout(into))).child(
          std::move(after));
    });
  }
};

// Its lines are shaped once for a width: a frame that lays it out as the one
// before looks up no line, and its lines are those of a span laid out
// afresh. Another width or another text shapes them again.
TEST(SpanInARow, KeepsItsLinesWhileItsWidthAndTextStay) {
  SpanInARow f;
  SpanLayout kept;
  const xstd::SharedString text("one two three four five six seven eight nine ten");
  f.show(text, 120, kept);
  {
    const auto state = kept.state()->borrow();
    ASSERT_TRUE(state->size.has_value());
    ASSERT_GT(state->size->height.value, 2 * state->line_height.value);  // wrapped
  }

  const struct {
    const char* name;
    xstd::SharedString text;
    float width;
    bool looks_up;
  } frames[] = {
      {"the same frame again", text, 120, false},
      {"and again", text, 120, false},
      {"a wider row", text, 200, true},
      {"the wider row again", text, 200, false},
      {"another text", xstd::SharedString("ten nine eight seven six five four three two one"), 200, true},
  };
  for (const auto& c : frames) {
    SCOPED_TRACE(c.name);
    f.show(c.text, c.width, kept);
    EXPECT_EQ(f.lines_looked_up > 0, c.looks_up);
    SpanLayout fresh;
    f.show(c.text, c.width, fresh);
    EXPECT_EQ(GrowingSpan::lines(kept), GrowingSpan::lines(fresh));
  }
}

}  // namespace
}  // namespace zuda::tests
