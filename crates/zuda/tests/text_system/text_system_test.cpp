/*
 * Checks what TextSystem remembers of the platform's answers and how it turns text styles into
 * line runs. The fixture puts a CountingTextSystem between TextSystem and the fake platform; a
 * test asks twice and compares the call counts to tell a remembered answer from a fresh one. The
 * fixture and TextSystem share that one object, so a test can also switch failures on and off
 * between two questions.
 */
#include "zuda/text_system/text_system.h"

#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "zuda/testing/fake_text_system.h"

namespace zuda::text_system {
namespace {

using geometry::Pixels;
using testing::FakeTextSystem;

// Sets nothing but the family, so two calls with the same name describe the same font and meet in
// the same cache entry.
font::Font font(std::string_view family) {
  return font::Font{.family = xstd::SharedString(family), .features = {}, .fallbacks = {}, .weight = {}, .style = {}};
}

// The fake, counting what reaches it and failing raster bounds on request.
class CountingTextSystem final : public platform::PlatformTextSystem {
 public:
  explicit CountingTextSystem(std::vector<xstd::SharedString> families) : fake_(std::move(families)) {}

  // Three questions are counted, the ones whose caching the tests look at. The other overrides
  // just pass the call on.
  int font_id_calls = 0;
  int raster_bounds_calls = 0;
  int metrics_calls = 0;
  bool fail_raster_bounds = false;

  xstd::Result<void> add_fonts(std::vector<platform::FontFile> fonts) override {
    return fake_.add_fonts(std::move(fonts));
  }
  std::vector<xstd::SharedString> all_font_names() override { return fake_.all_font_names(); }
  xstd::Result<font::FontId> font_id(const font::Font& font) override {
    ++font_id_calls;
    return fake_.font_id(font);
  }
  font::FontMetrics font_metrics(font::FontId font_id) override {
    ++metrics_calls;
    return fake_.font_metrics(font_id);
  }
  xstd::Result<geometry::Bounds<float>> typographic_bounds(font::FontId font_id, gplyph::GlyphId glyph_id) override {
    return fake_.typographic_bounds(font_id, glyph_id);
  }
  xstd::Result<geometry::Size<float>> advance(font::FontId font_id, gplyph::GlyphId glyph_id) override {
    return fake_.advance(font_id, glyph_id);
  }
  std::optional<gplyph::GlyphId> glyph_for_char(font::FontId font_id, char32_t c) override {
    return fake_.glyph_for_char(font_id, c);
  }
  xstd::Result<geometry::Bounds<geometry::DevicePixels>> glyph_raster_bounds(
      const gplyph::RenderGlyphParams& params) override {
    // Counted before the failure switch is looked at, so a refused call counts as well.
    ++raster_bounds_calls;
    if (fail_raster_bounds) return xstd::fail("no such glyph");
    return fake_.glyph_raster_bounds(params);
  }
  xstd::Result<platform::AtlasBitmap> rasterize_glyph(const gplyph::RenderGlyphParams& params,
                                                      geometry::Bounds<geometry::DevicePixels> bounds) override {
    return fake_.rasterize_glyph(params, bounds);
  }
  line::Line compute_line(const xstd::SharedString& text, std::span<const line::FontRange> runs) override {
    return fake_.compute_line(text, runs);
  }
  line::LinePart compute_line_part(const xstd::SharedString& text, std::span<const line::FontRange> font_runs,
                                   line::LineCut from, std::size_t until) override {
    return fake_.compute_line_part(text, font_runs, from, until);
  }

 private:
  FakeTextSystem fake_;
};

struct TextSystemTest : ::testing::Test {
  // Declared before `text_system`, whose initialiser uses it. Cantarell and Noto Sans are both on
  // the fallback list, Cantarell earlier; IBM Plex Sans isn't on it, so being first here gains it
  // nothing.
  std::shared_ptr<CountingTextSystem> platform = std::make_shared<CountingTextSystem>(
      std::vector<xstd::SharedString>{"IBM Plex Sans", "Cantarell", "Noto Sans"});
  TextSystem text_system{platform};
};

TEST_F(TextSystemTest, AnUnknownFamilyResolvesToTheFirstFallbackThatResolves) {
  const font::FontId cantarell = *text_system.font_id(font("Cantarell"));
  // The fallbacks before Cantarell (Ruz Plex Mono, Helvetica, Segoe UI, Ubuntu and Adwaita Sans)
  // aren't offered by the fixture, so the search goes on to Cantarell.
  EXPECT_EQ(text_system.resolve_font(font("No Such Sans")), cantarell);
  const int calls = platform->font_id_calls;
  EXPECT_EQ(text_system.resolve_font(font("No Such Sans")), cantarell);
  EXPECT_EQ(platform->font_id_calls, calls) << "answered from the cache";

  // Unlike `resolve_font`, `font_id` tries no fallbacks and returns the error. The family already
  // failed inside `resolve_font`, so the platform isn't asked again.
  const auto failed = text_system.font_id(font("No Such Sans"));
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(), "no font family named \"No Such Sans\"");
  EXPECT_EQ(platform->font_id_calls, calls) << "failures are remembered";
}

TEST_F(TextSystemTest, AddFontsForgetsRememberedFailures) {
  // Plants the failure to be forgotten. Without this lookup the later success would say nothing
  // about the cache.
  EXPECT_FALSE(text_system.font_id(font("Lilex")).has_value());
  std::vector<platform::FontFile> files;
  // The bytes spell the family name under which the fake then offers the font.
  files.emplace_back(std::vector<std::uint8_t>{'L', 'i', 'l', 'e', 'x'});
  ASSERT_TRUE(text_system.add_fonts(std::move(files)).has_value());
  EXPECT_TRUE(text_system.font_id(font("Lilex")).has_value());

  std::vector<platform::FontFile> empty;
  // A file without bytes is refused, and the error reaches the caller.
  empty.emplace_back(std::vector<std::uint8_t>{});
  const auto failed = text_system.add_fonts(std::move(empty));
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(), "Could not load an embedded font.");
}

TEST(TextSystemDeathTest, NothingResolvingStopsWithTheFamilies) {
  const auto stop = [] {
    // No families at all, so the requested font and each fallback fail, and `resolve_font` has no
    // font to return. Built inside the lambda, the text system exists only in the child process of
    // the death test.
    TextSystem text_system{std::make_shared<FakeTextSystem>(std::vector<xstd::SharedString>{})};
    text_system.resolve_font(font("No Such Sans"));
  };
  EXPECT_DEATH(stop(),
               "failed to resolve font 'No Such Sans' or any of the fallbacks: Ruz Plex Mono, Helvetica, Segoe UI, "
               "Ubuntu, Adwaita Sans, Cantarell, Noto Sans, DejaVu Sans, Arial");
}

TEST_F(TextSystemTest, MetricsScaleTheBoundingBox) {
  const font::FontId id = *text_system.font_id(font("IBM Plex Sans"));
  // The fake's box: (0, -200) to (1000, 800) in 1000 units per em.
  const auto box = text_system.read_metrics(id, Pixels(16));
  EXPECT_FLOAT_EQ(box.origin.x.value, 0.0f);
  EXPECT_FLOAT_EQ(box.origin.y.value, -3.2f);
  EXPECT_FLOAT_EQ(box.size.width.value, 16.0f);
  EXPECT_FLOAT_EQ(box.size.height.value, 16.0f);
  // Another size, yet no second call: metrics are kept per font in em units and scaled for each
  // question.
  text_system.read_metrics(id, Pixels(32));
  EXPECT_EQ(platform->metrics_calls, 1);
}

TEST_F(TextSystemTest, RasterBoundsAreCachedButFailuresAreNot) {
  const font::FontId id = *text_system.font_id(font("IBM Plex Sans"));
  const gplyph::RenderGlyphParams params{id, gplyph::GlyphId{'a'}, Pixels(16), {}, 1.0f, false};
  // The first question fails and reaches the platform, the second succeeds and reaches it again,
  // and the third is answered from the cache. That makes two calls in all; a remembered failure
  // would have stopped at one.
  platform->fail_raster_bounds = true;
  EXPECT_FALSE(text_system.raster_bounds(params).has_value());
  platform->fail_raster_bounds = false;
  const auto bounds = text_system.raster_bounds(params);
  ASSERT_TRUE(bounds.has_value());
  EXPECT_EQ(platform->raster_bounds_calls, 2);
  EXPECT_EQ(text_system.raster_bounds(params), bounds);
  EXPECT_EQ(platform->raster_bounds_calls, 2);
}

TEST_F(TextSystemTest, LineHeightsRoundAgainstTheFontSize) {
  // The height is the font size times the factor, rounded to whole pixels: 13 x 1.618034 is 21.03
  // and gives 21, while 10 x 1.25 is 12.5 and gives 13. The 16 pixels passed as the last argument
  // play no part: with them the last case would give 20.
  const struct {
    float font_size;
    float line_height;
    float expected;
  } cases[] = {{16.0f, 1.5f, 24.0f}, {13.0f, 1.618034f, 21.0f}, {10.0f, 1.25f, 13.0f}};
  for (const auto& c : cases) {
    style::TextStyle style;
    style.font_family = "IBM Plex Sans";
    style.font_size = Pixels(c.font_size);
    style.line_height = geometry::relative(c.line_height);
    const LineRun run = text_system.line_run_from_text_style(style, 5, Pixels(16));
    EXPECT_EQ(run.line_height, Pixels(c.expected)) << c.font_size << " x " << c.line_height;
    EXPECT_EQ(run.font_size, Pixels(c.font_size));
    EXPECT_EQ(run.len, 5u);
  }
}

TEST_F(TextSystemTest, SpanRunsAreCutToTheText) {
  style::TextStyle base;
  base.font_family = "IBM Plex Sans";
  style::SpanStyle bold;
  bold.font_weight = font::FontWeight{700};
  // Reduces the runs to their lengths, in order, so each case shows only how the text was divided.
  // The lengths add up to the length of the text.
  const auto lens = [&](std::vector<style::SpanStyleRun> runs, std::size_t text_len) {
    std::vector<std::size_t> out;
    for (const LineRun& run : text_system.line_runs_from_span_style_runs(runs, base, text_len, Pixels(16))) {
      out.push_back(run.len);
    }
    return out;
  };
  using ::testing::ElementsAre;
  // Longer than the text: the last run used is shortened, later ones dropped.
  EXPECT_THAT(lens({{bold, 4}, {std::nullopt, 4}, {bold, 4}}, 6), ElementsAre(4, 2));
  // Shorter: the base style covers the rest.
  EXPECT_THAT(lens({{bold, 2}}, 6), ElementsAre(2, 4));
  // An empty text has no runs at all, not even one of length 0.
  EXPECT_THAT(lens({{bold, 2}}, 0), ElementsAre());

  const auto runs = text_system.line_runs_from_span_style_runs(std::vector<style::SpanStyleRun>{{bold, 2}}, base, 6,
                                                               Pixels(16));
  // Lengths alone wouldn't show which style a run got. The first run takes the family from the
  // base style and the weight 700 from the span; the second, which fills up the text, is plain
  // base style.
  EXPECT_EQ(runs[0].font_id, *text_system.font_id(font::Font{.family = "IBM Plex Sans",
                                                             .features = {},
                                                             .fallbacks = {},
                                                             .weight = {700},
                                                             .style = {}}));
  EXPECT_EQ(runs[1].font_id, *text_system.font_id(font("IBM Plex Sans")));
}

}  // namespace
}  // namespace zuda::text_system
