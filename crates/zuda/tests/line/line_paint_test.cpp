#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "window/paint_fixture.h"
#include "zuda/line/line_box.h"
#include "zuda/line/line_paint.h"
#include "zuda/scene/scene.h"
#include "zuda/text_system/line_run.h"
#include "zuda/text_system/window_text_system.h"

// Lines painted with the fake text system at scale 1: 16 px glyphs advance
// 8 px; with a 20 px line height the baseline is 12.8 + (20 − 16) / 2 =
// 14.8 below a segment's top.

namespace zuda::tests {
namespace {

using geometry::Pixels;
using geometry::px;
using geometry::ScaledPixels;
using line::LineBox;
using text_system::LineRun;
using window::Window;

constexpr color::Hsla kRed{0.0f, 1.0f, 0.5f, 1.0f};
constexpr color::Hsla kBlue{0.6f, 1.0f, 0.5f, 1.0f};

struct LineFixture : PaintFixture {
  // One run of `len` bytes in the system font at `size`, drawn in `color`.
  static LineRun run(App& app, std::size_t len, color::Hsla color, float size = 16) {
    return LineRun{.color = color,
                   .len = len,
                   .font_id = app.text_system()->resolve_font(system_ui_font()),
                   .font_size = px(size),
                   .line_height = px(20)};
  }

  static LineBox shape(Window& window, std::string_view text, const std::vector<LineRun>& runs,
                       std::optional<float> wrap_width = std::nullopt) {
    auto boxes = window.text_system()->text_shaper()->shape(
        text, runs, std::nullopt, px(20), wrap_width ? std::optional(px(*wrap_width)) : std::nullopt, std::nullopt,
        std::nullopt);
    return std::move(boxes[0]);
  }

  static LineBox shape(Window& window, App& app, std::string_view text, std::optional<float> wrap_width = std::nullopt) {
    return shape(window, text, {run(app, text.size(), kRed)}, wrap_width);
  }
};

std::span<const scene::MonochromeSprite> sprites(Window& window) { return window.next_frame().scene.monochrome_sprites(); }

std::vector<float> sprite_xs(Window& window) {
  std::vector<float> xs;
  for (const auto& sprite : sprites(window)) xs.push_back(sprite.bounds.origin.x.value);
  return xs;
}

TEST(LinePaint, OnlyVisibleSegmentsPaintEachAtItsOwnHeight) {
  LineFixture f;
  f.in_window([](Window& window, App& app) {
    const LineBox line = LineFixture::shape(window, app, "aaaa bbbb cccc dddd", 40.0f);
    ASSERT_EQ(line.segment_count(), 4u);
    ASSERT_TRUE(line.paint(style::TextAlign::Left, std::nullopt, xstd::Range{2, 3}, window.paint_context(), {px(0), px(100)}, px(40)));
    const std::vector<scene::MonochromeSprite> painted(sprites(window).begin(), sprites(window).end());
    ASSERT_EQ(painted.size(), 4u);  // "cccc"; the space has no raster

    // The same glyph painted by hand on the third visual line: 100 + 2 × 20 + 14.8.
    window.next_frame().scene.clear();
    ASSERT_TRUE(window.paint_glyph({px(0), px(154.8f)}, LineFixture::run(app, 1, kRed).font_id, gplyph::GlyphId{'c'},
                                   px(16), kRed));
    EXPECT_EQ(painted[0].bounds, sprites(window)[0].bounds);
    EXPECT_EQ(painted[3].bounds.origin.x, painted[0].bounds.origin.x + ScaledPixels(24));
  });
}

// Far along a row of 10^8 px (a line of megabytes, where a float's step is
// 8 px) the letters of a visual line stand where they would at its start.
TEST(LinePaint, LettersFarAlongAVeryLongRowKeepTheirPlaces) {
  LineFixture f;
  f.in_window([](Window& window, App& app) {
    // 100 px glyphs advance 50 px: a word of seven letters and a space
    // fills a visual line 400 px wide.
    std::string text;
    for (std::size_t i = 0; i < 256 * 1024; ++i) text += "aaaaaaa ";
    const LineBox line = LineFixture::shape(window, text, {LineFixture::run(app, text.size(), kRed, 100)}, 400.0f);
    const std::size_t last = line.segment_count() - 1;
    ASSERT_EQ(last + 1, 256u * 1024);
    ASSERT_GT(line.segment(last).x, 1e8);
    const Pixels top = line.size().height - line.segment(last).height;
    ASSERT_TRUE(line.paint(style::TextAlign::Left, std::nullopt, xstd::Range{last, last + 1}, window.paint_context(),
                           {px(0), px(0) - top}, px(400)));
    const std::vector<float> xs = sprite_xs(window);
    ASSERT_EQ(xs.size(), 7u);

    window.next_frame().scene.clear();
    ASSERT_TRUE(window.paint_glyph({px(0), px(0)}, LineFixture::run(app, 1, kRed).font_id, gplyph::GlyphId{'a'},
                                   px(100), kRed));
    const float at_start = sprite_xs(window)[0];
    for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_FLOAT_EQ(xs[i], at_start + 50.0f * static_cast<float>(i)) << i;
  });
}

TEST(LinePaint, AlignmentMovesGlyphsWithinTheAvailableWidth) {
  const struct {
    style::TextAlign align;
    float shift;
  } cases[] = {{style::TextAlign::Left, 0}, {style::TextAlign::Right, 60}, {style::TextAlign::Center, 30}};
  for (const auto& c : cases) {
    LineFixture f;
    f.in_window([&](Window& window, App& app) {
      const LineBox line = LineFixture::shape(window, app, "aaaaa");  // 40 px
      ASSERT_TRUE(line.paint(c.align, std::nullopt, std::nullopt, window.paint_context(), {px(10), px(0)}, px(100)));
      const auto xs = sprite_xs(window);
      ASSERT_EQ(xs.size(), 5u);
      const float raster_x = xs[0] - 10.0f - c.shift;  // where a glyph at x 0 starts its raster
      for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_FLOAT_EQ(xs[i], raster_x + 10 + c.shift + 8 * i) << i;
    });
  }
}

TEST(LinePaint, ATooWideSegmentIsCutBeforeTheEllipsis) {
  LineFixture f;
  f.in_window([](Window& window, App& app) {
    const LineBox line = LineFixture::shape(window, app, "abcdefghij");  // 80 px
    // The ellipsis is 8 px wide: a to e end within 50 − 8.
    const auto truncation = line::compute_segment_truncate_ixes(*line.state, px(8), px(50));
    ASSERT_EQ(truncation.size(), 1u);
    EXPECT_EQ(truncation[0], std::optional<std::size_t>(5));
    EXPECT_EQ(line::compute_ellipsis_width(xstd::SharedString("…"), window.paint_context()), std::optional(px(8)));

    ASSERT_TRUE(line.paint(style::TextAlign::Left, xstd::SharedString("…"), std::nullopt, window.paint_context(), {}, px(50)));
    const auto painted = sprites(window);
    ASSERT_EQ(painted.size(), 6u);
    const gplyph::GlyphId ellipsis{0x2026};
    const auto tile = window.sprite_atlas()->get_or_insert_with(
        gplyph::RenderGlyphParams{LineFixture::run(app, 1, kRed).font_id, ellipsis, px(16), {0, 3}, 1.0f, false},
        []() -> platform::PlatformAtlas::BuildResult { return std::unexpected(xstd::Error("not painted")); });
    ASSERT_TRUE(tile.has_value());
    EXPECT_EQ(painted[5].tile, **tile);  // at f's place, in the run's colour
    EXPECT_EQ(painted[5].color, kRed);
    EXPECT_FLOAT_EQ(painted[5].bounds.origin.x.value - painted[0].bounds.origin.x.value, 40.0f);

    window.next_frame().scene.clear();
    ASSERT_TRUE(line.paint(style::TextAlign::Left, std::nullopt, std::nullopt, window.paint_context(), {}, px(50)));
    EXPECT_EQ(sprites(window).size(), 10u) << "without an ellipsis the segment is painted whole";
  });
}

TEST(LinePaint, ABackgroundOverTwoSegmentsPaintsOneQuadEach) {
  LineFixture f;
  f.in_window([](Window& window, App& app) {
    LineRun highlighted = LineFixture::run(app, 9, kRed);
    highlighted.background_color = kBlue;
    const LineBox line = LineFixture::shape(window, "aaaa bbbb", {highlighted}, 40.0f);
    ASSERT_EQ(line.segment_count(), 2u);
    ASSERT_TRUE(line.paint(style::TextAlign::Left, std::nullopt, std::nullopt, window.paint_context(), {px(5), px(0)}, px(40)));
    const auto quads = window.next_frame().scene.quads();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].bounds, scaled_rect(5, 0, 40, 20));  // "aaaa " to the end of its space
    EXPECT_EQ(quads[1].bounds, scaled_rect(5, 20, 32, 20));
    EXPECT_EQ(quads[1].fill.color, kBlue);
  });
}

TEST(LinePaint, CulledGlyphsStillCloseTheirDecorations) {
  LineFixture f;
  f.in_window([](Window& window, App& app) {
    LineRun underlined = LineFixture::run(app, 6, kRed);
    underlined.underline = style::UnderlineStyle{px(1), std::nullopt, false};
    const LineBox line = LineFixture::shape(window, "abcdef", {underlined});
    window.with_content_mask(hitbox::ContentMask{rect(0, 0, 16, 100)}, [&] {
      ASSERT_TRUE(line.paint(style::TextAlign::Left, std::nullopt, std::nullopt, window.paint_context(), {}, px(100)));
    });
    EXPECT_EQ(sprites(window).size(), 2u);
    const auto underlines = window.next_frame().scene.underlines();
    ASSERT_EQ(underlines.size(), 1u);
    // Under the whole run, 14.8 + 0.618 × 3.2 below the top, in the text's colour.
    EXPECT_EQ(underlines[0].bounds.size.width, ScaledPixels(48));
    EXPECT_FLOAT_EQ(underlines[0].bounds.origin.y.value, 14.8f + 0.618f * 3.2f);
    EXPECT_EQ(underlines[0].color, kRed);
  });
}

TEST(LinePaint, GlyphsPastTheLastStyleRunAreBlackAndUndecorated) {
  LineFixture f;
  f.in_window([](Window& window, App& app) {
    LineRun first = LineFixture::run(app, 2, kRed);
    first.underline = style::UnderlineStyle{px(1), std::nullopt, false};
    LineBox line = LineFixture::shape(window, "abcd", {first, LineFixture::run(app, 2, kBlue)});
    ASSERT_EQ(line.line_style_runs.size(), 2u);
    line.line_style_runs.pop_back();
    ASSERT_TRUE(line.paint(style::TextAlign::Left, std::nullopt, std::nullopt, window.paint_context(), {}, px(100)));
    const auto painted = sprites(window);
    ASSERT_EQ(painted.size(), 4u);
    EXPECT_EQ(painted[1].color, kRed);
    EXPECT_EQ(painted[2].color, color::black());
    EXPECT_EQ(painted[3].color, color::black());
    ASSERT_EQ(window.next_frame().scene.underlines().size(), 1u);
    EXPECT_EQ(window.next_frame().scene.underlines()[0].bounds.size.width, ScaledPixels(16));
  });
}

TEST(LinePaint, AManyByteGlyphEndingAGlyphRunUsesUpItsBytes) {
  LineFixture f;
  f.in_window([](Window& window, App& app) {
    // "aé" and "b" in two sizes: two glyph runs, the first ending in a two-byte character.
    const LineBox line = LineFixture::shape(window, "aéb", {LineFixture::run(app, 3, kRed), LineFixture::run(app, 1, kBlue, 18)});
    ASSERT_TRUE(line.paint(style::TextAlign::Left, std::nullopt, std::nullopt, window.paint_context(), {}, px(100)));
    const auto painted = sprites(window);
    ASSERT_EQ(painted.size(), 3u);
    EXPECT_EQ(painted[1].color, kRed);
    EXPECT_EQ(painted[2].color, kBlue);
  });
}

TEST(LinePaint, ALineOfManyStyleRunsBesideALineOfOnePaintsAndHitTestsEachRun) {
  LineFixture f;
  f.in_window([](Window& window, App& app) {
    // Four looks on the first line (more than a line box keeps inline), the
    // last look alone on the second; the line break takes a byte of the last run.
    constexpr color::Hsla kGreen{0.3f, 1.0f, 0.5f, 1.0f};
    constexpr color::Hsla kGrey{0.0f, 0.0f, 0.5f, 1.0f};
    const std::vector<LineRun> runs = {LineFixture::run(app, 2, kRed), LineFixture::run(app, 1, kBlue),
                                       LineFixture::run(app, 2, kGreen), LineFixture::run(app, 5, kGrey)};
    const auto boxes = window.text_system()->text_shaper()->shape("abcdefg\nhi", runs, std::nullopt, px(20),
                                                                  std::nullopt, std::nullopt, std::nullopt);
    ASSERT_EQ(boxes.size(), 2u);
    ASSERT_EQ(boxes[0].line_style_runs.size(), 4u);
    ASSERT_EQ(boxes[1].line_style_runs.size(), 1u);

    ASSERT_TRUE(boxes[0].paint(style::TextAlign::Left, std::nullopt, std::nullopt, window.paint_context(), {}, px(100)));
    ASSERT_TRUE(boxes[1].paint(style::TextAlign::Left, std::nullopt, std::nullopt, window.paint_context(), {px(0), px(20)}, px(100)));
    std::vector<color::Hsla> colors;
    for (const auto& sprite : sprites(window)) colors.push_back(sprite.color);
    EXPECT_EQ(colors, (std::vector<color::Hsla>{kRed, kRed, kBlue, kGreen, kGreen, kGrey, kGrey, kGrey, kGrey}));

    // Hit tests read the shaped line, whatever its runs: 8 px a glyph.
    EXPECT_EQ(boxes[0].utf8_ix_from_position({px(26), px(10)}), 3u);
    EXPECT_EQ(boxes[0].utf8_ix_from_position({px(50), px(10)}), 6u);
    EXPECT_EQ(boxes[1].utf8_ix_from_position({px(10), px(10)}), 1u);
  });
}

// What a mask lets through of a line's glyphs and decorations is what the
// line painted under no mask shows there: segments above and below the mask
// are left out, and so is the rest of a row past its right edge, and what is
// painted keeps the style of its text. Four looks (one underlined, one on a
// background) over a line that wraps into nine segments, or stays one row;
// and over that line ten times over, whose ninety segments painting finds
// by their tops rather than by walking them.
TEST(LinePaint, WhatTheMaskHidesIsLeftOutAndTheRestKeepsItsStyle) {
  using Clipped = std::vector<std::tuple<float, float, float, float, float>>;  // left, top, right, bottom, lightness
  const auto clipped = [](const auto& primitives, const geometry::Bounds<Pixels>& mask, bool with_color) {
    Clipped out;
    for (const auto& primitive : primitives) {
      const float left = std::max(primitive.bounds.origin.x.value, mask.origin.x.value);
      const float top = std::max(primitive.bounds.origin.y.value, mask.origin.y.value);
      const float right = std::min((primitive.bounds.origin.x + primitive.bounds.size.width).value,
                                   (mask.origin.x + mask.size.width).value);
      const float bottom = std::min((primitive.bounds.origin.y + primitive.bounds.size.height).value,
                                    (mask.origin.y + mask.size.height).value);
      if (left < right && top < bottom) {
        float lightness = 0;
        if constexpr (requires { primitive.color.l; }) lightness = with_color ? primitive.color.l : 0;
        out.emplace_back(left, top, right, bottom, lightness);
      }
    }
    std::ranges::sort(out);
    return out;
  };
  // Painted under the mask, or when `segments` is given with those segments
  // listed as the visible ones (and the mask only to compare).
  const struct {
    const char* name;
    std::optional<float> wrap_width;
    geometry::Bounds<Pixels> mask;
    std::optional<xstd::Range> segments;
    std::size_t repeats = 1;
    float top = 0;  // where the line is painted, to bring the segments looked at into the window
  } cases[] = {
      {"the middle segments", 96.0f, rect(0, 45, 200, 50), std::nullopt},
      {"the last segments", 96.0f, rect(0, 105, 200, 100), std::nullopt},
      {"segments 3 and 4 listed", 96.0f, rect(0, 60, 200, 40), xstd::Range{3, 5}},
      {"the left of a row", std::nullopt, rect(0, 0, 100, 20), std::nullopt},
      {"the middle of a row", std::nullopt, rect(60, 0, 100, 20), std::nullopt},
      {"the middle of ninety segments", 96.0f, rect(0, 25, 200, 50), std::nullopt, 10, -880},
      {"the first of ninety", 96.0f, rect(0, -10, 200, 50), std::nullopt, 10},
      {"the last of ninety", 96.0f, rect(0, 80, 200, 100), std::nullopt, 10, -1650},
      {"segments 50 to 52 of ninety listed", 96.0f, rect(0, 40, 200, 60), xstd::Range{50, 53}, 10, -960},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LineFixture f;
    f.in_window([&](Window& window, App& app) {
      constexpr color::Hsla kGreen{0.3f, 1.0f, 0.5f, 1.0f};
      std::string text;
      for (std::size_t i = 0; i < c.repeats; ++i) {
        text += "one two three four five six seven eight nine ten eleven twelve thirteen fourteen ";
      }
      text.pop_back();
      LineRun underlined = LineFixture::run(app, 9, kBlue);
      underlined.underline = style::UnderlineStyle{px(1), std::nullopt, false};
      LineRun highlighted = LineFixture::run(app, 14, kGreen);
      highlighted.background_color = kRed;
      const std::vector<LineRun> runs = {LineFixture::run(app, 20, kRed), underlined, highlighted,
                                         LineFixture::run(app, text.size() - 43, kBlue)};
      const LineBox line = LineFixture::shape(window, text, runs, c.wrap_width);
      if (c.wrap_width) {
        ASSERT_EQ(line.segment_count(), 9 * c.repeats);
      }

      const geometry::Point<Pixels> origin{px(0), px(c.top)};
      ASSERT_TRUE(line.paint(style::TextAlign::Left, std::nullopt, std::nullopt, window.paint_context(), origin, px(96)));
      const zuda::scene::Scene& scene = window.next_frame().scene;
      const Clipped glyphs = clipped(scene.monochrome_sprites(), c.mask, true);
      const Clipped quads = clipped(scene.quads(), c.mask, false);
      const Clipped underlines = clipped(scene.underlines(), c.mask, true);
      ASSERT_FALSE(glyphs.empty());

      window.next_frame().scene.clear();
      if (c.segments) {
        ASSERT_TRUE(line.paint(style::TextAlign::Left, std::nullopt, c.segments, window.paint_context(), origin, px(96)));
      } else {
        window.with_content_mask(hitbox::ContentMask{c.mask}, [&] {
          ASSERT_TRUE(
              line.paint(style::TextAlign::Left, std::nullopt, std::nullopt, window.paint_context(), origin, px(96)));
        });
      }
      EXPECT_EQ(clipped(scene.monochrome_sprites(), c.mask, true), glyphs);
      EXPECT_EQ(clipped(scene.quads(), c.mask, false), quads);
      EXPECT_EQ(clipped(scene.underlines(), c.mask, true), underlines);
    });
  }
}

TEST(LinePaint, LayerCoversTheLineBox) {
  LineFixture f;
  f.in_window([](Window& window, App& app) {
    const LineBox line = LineFixture::shape(window, app, "ab");
    ASSERT_TRUE(line.paint(style::TextAlign::Left, std::nullopt, std::nullopt, window.paint_context(), {px(3), px(4)}, px(100)));
    const auto ops = window.next_frame().scene.paint_operations();
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(std::get<scene::LayerStart>(ops.front()).bounds, scaled_rect(3, 4, 16, 20));
    EXPECT_TRUE(std::holds_alternative<scene::LayerEnd>(ops.back()));
  });
}

}  // namespace
}  // namespace zuda::tests
