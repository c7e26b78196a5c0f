// The Linux text system's hot paths over the test fonts (the bundled fonts,
// Debian's emoji and DejaVu fonts): shaping lines, rasterising glyphs and
// answering a settled font request.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "zuda_text/linux_text_system.h"
#include "zuda_text/testing/test_fonts.h"

namespace {

using geometry::Pixels;
using zuda::font::Font;
using zuda::font::FontId;

constexpr int kLines = 10'000;

Font font(std::string_view family, float weight = 400.0f) {
  return Font{.family = xstd::SharedString(family), .features = {}, .fallbacks = {}, .weight = {weight}, .style = {}};
}

// Lines of 30 to 120 bytes: words of plain letters, now and then an accented
// one, a ligature, an emoji, or a symbol only DejaVu Sans draws.
std::vector<xstd::SharedString> mixed_lines() {
  static constexpr std::array<std::string_view, 16> kWords = {
      "the",   "office", "café",  "naïve", "shaping", "fine", "text", "🙂",
      "lines", "glyph",  "über",  "⠿",     "flow",    "of",   "a",    "système"};
  std::vector<xstd::SharedString> lines;
  std::uint32_t seed = 7;
  const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (int i = 0; i < kLines; ++i) {
    std::string line;
    const std::size_t length = 30 + next() % 90;
    while (line.size() < length) {
      if (!line.empty()) line += ' ';
      line += kWords[(next() >> 8) % kWords.size()];
    }
    lines.emplace_back(std::string_view(line));
  }
  return lines;
}

void BM_ComputeLine(benchmark::State& state) {
  const auto system = zuda_text::testing::make_test_text_system();
  const FontId sans = *system->font_id(font("IBM Plex Sans"));
  const FontId bold = *system->font_id(font("IBM Plex Sans", 700));
  const auto lines = mixed_lines();
  // Warm the fallback faces up, as a running program has.
  for (const auto& line : lines) {
    const zuda::line::FontRange range{line.view().size(), sans, Pixels(14), Pixels(20)};
    system->compute_line(line, std::span(&range, 1));
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const auto& line : lines) {
      // The first word bold, the rest regular.
      const std::size_t split = line.view().find(' ');
      const std::array<zuda::line::FontRange, 2> ranges = {
          zuda::line::FontRange{split, bold, Pixels(14), Pixels(20)},
          zuda::line::FontRange{line.view().size() - split, sans, Pixels(14), Pixels(20)}};
      benchmark::DoNotOptimize(system->compute_line(line, ranges));
      bytes += line.view().size();
    }
  }
  state.SetItemsProcessed(state.iterations() * kLines);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ComputeLine)->Unit(benchmark::kMillisecond);

// A line of 8 or 50 MB (the first argument) laid out whole (/0), or one
// piece of it from a cut in its middle (/1), as a long line is laid out
// where it is looked at: a part costs its piece, whatever the line's length.
void BM_LinePartOfALongLine(benchmark::State& state) {
  const auto system = zuda_text::testing::make_test_text_system();
  const FontId sans = *system->font_id(font("IBM Plex Sans"));
  std::string text;
  while (text.size() < static_cast<std::size_t>(state.range(0)) * 1024 * 1024) text += "a fine office wafer, ";
  const xstd::SharedString line{std::move(text)};
  const zuda::line::FontRange range{line.size(), sans, Pixels(16), Pixels(24)};
  const bool whole = state.range(1) == 0;
  const zuda::line::LineCut middle =
      whole ? zuda::line::LineCut{} : system->compute_line_part(line, std::span(&range, 1), {}, line.size() / 2).end;
  for (auto _ : state) {
    if (whole) {
      benchmark::DoNotOptimize(system->compute_line(line, std::span(&range, 1)));
    } else {
      benchmark::DoNotOptimize(system->compute_line_part(line, std::span(&range, 1), middle, middle.utf8_ix + 1));
    }
  }
}
BENCHMARK(BM_LinePartOfALongLine)->Args({8, 0})->Args({8, 1})->Args({50, 1})->Unit(benchmark::kMillisecond);

// 1,000 glyphs (the printable ASCII letters and digits over and over, with
// all four horizontal variants) at one size per run.
void BM_RasterizeGlyphs(benchmark::State& state) {
  const auto system = zuda_text::testing::make_test_text_system();
  const FontId sans = *system->font_id(font("IBM Plex Sans"));
  const float size = static_cast<float>(state.range(0));
  std::vector<zuda::gplyph::RenderGlyphParams> glyphs;
  for (int i = 0; glyphs.size() < 1000; ++i) {
    const char32_t c = U"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[i % 62];
    glyphs.push_back({sans, *system->glyph_for_char(sans, c), Pixels(size),
                      {static_cast<std::uint8_t>(i / 62 % 4), 0}, 1.0f, false});
  }
  for (auto _ : state) {
    for (const auto& params : glyphs) {
      const auto bounds = system->glyph_raster_bounds(params);
      benchmark::DoNotOptimize(system->rasterize_glyph(params, *bounds));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(glyphs.size()));
}
BENCHMARK(BM_RasterizeGlyphs)->Arg(12)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

// A request answered before: the request map's read path.
void BM_FontIdHit(benchmark::State& state) {
  const auto system = zuda_text::testing::make_test_text_system();
  const Font request = font("IBM Plex Sans", 600);
  benchmark::DoNotOptimize(system->font_id(request));
  for (auto _ : state) benchmark::DoNotOptimize(system->font_id(request));
}
BENCHMARK(BM_FontIdHit);

}  // namespace
