// Painting into a scene, no GPU: the window's paint operations and the line
// painter over the fake text system and the in-memory atlas.
//
// - BM_PaintFrame: 2,000 styled boxes (background, border, rounded corners,
//   one shadow) and 200 lines of 60 characters, every frame from an empty
//   scene; the lines are shaped once (the line cache answers later frames).
// - BM_PaintGlyphAtlasHit: one glyph whose tile is already in the atlas.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/asset/asset_manager.h"
#include "zuda/entity/context.h"
#include "zuda/line/line_box.h"
#include "zuda/style/style.h"
#include "zuda/testing/test_platform.h"
#include "zuda/text_system/line_run.h"
#include "zuda/text_system/text_system.h"
#include "zuda/text_system/window_text_system.h"
#include "zuda/window/window.h"
#include "zuda/window/window_builder.h"

#include "window_fixture.h"

namespace {

using geometry::Bounds;
using geometry::Pixels;
using geometry::px;
using zuda::app::App;
using zuda::style::Style;
using zuda::window::Window;

using zuda_bench::in_window;

Style card_style() {
  Style style;
  style.background = color::Hsla{0.6f, 0.2f, 0.95f, 1.0f};
  style.border_color = color::Hsla{0.6f, 0.2f, 0.7f, 1.0f};
  style.border_widths = {px(1), px(1), px(1), px(1)};
  style.corner_radii = {px(6), px(6), px(6), px(6)};
  style.box_shadow = {zuda::style::BoxShadow{.blur_radius = px(4), .color = color::Hsla{0, 0, 0, 0.2f},
                                             .offset = {px(0), px(1)}}};
  return style;
}

void BM_PaintFrame(benchmark::State& state) {
  in_window([&](Window& window, App& app) {
    const Style card = card_style();
    const zuda::text_system::LineRun run = app.text_system()->line_run_from_text_style(window.text_style(), 60, px(16));
    std::vector<zuda::line::LineBox> lines;
    for (int i = 0; i < 200; ++i) {
      std::string text(60, static_cast<char>('a' + i % 26));
      for (std::size_t space = 7; space < text.size(); space += 8) text[space] = ' ';
      auto shaped = window.text_system()->text_shaper()->shape(text, {&run, 1}, std::nullopt, px(26), std::nullopt,
                                                               std::nullopt, std::nullopt);
      lines.push_back(std::move(shaped[0]));
    }
    for (auto _ : state) {
      window.next_frame().scene.clear();
      for (int i = 0; i < 2000; ++i) {
        const Bounds<Pixels> bounds{{px(static_cast<float>(i % 40) * 25), px(static_cast<float>(i / 40) * 14)},
                                    {px(24), px(13)}};
        card.paint(bounds, window.paint_context(), [] {});
      }
      for (std::size_t i = 0; i < lines.size(); ++i) {
        benchmark::DoNotOptimize(lines[i].paint(zuda::style::TextAlign::Left, std::nullopt, std::nullopt,
                                                window.paint_context(), {px(0), px(static_cast<float>(i) * 3.5f)},
                                                px(1000)));
      }
      window.next_frame().scene.finish();
    }
    state.counters["primitives"] = static_cast<double>(window.next_frame().scene.paint_operations().size());
  });
}
BENCHMARK(BM_PaintFrame)->Unit(benchmark::kMillisecond);

void BM_PaintGlyphAtlasHit(benchmark::State& state) {
  in_window([&](Window& window, App& app) {
    zuda::font::Font system_ui;
    system_ui.family = ".SystemUIFont";
    const zuda::font::FontId font = app.text_system()->resolve_font(system_ui);
    const color::Hsla ink{0, 0, 0, 1};
    (void)window.paint_glyph({px(10), px(20)}, font, zuda::gplyph::GlyphId{'g'}, px(16), ink);
    std::size_t painted = 0;
    for (auto _ : state) {
      benchmark::DoNotOptimize(window.paint_glyph({px(10), px(20)}, font, zuda::gplyph::GlyphId{'g'}, px(16), ink));
      // Keep the scene small: a long list of equal sprites is not what is measured.
      if (++painted % 4096 == 0) window.next_frame().scene.clear();
    }
  });
}
BENCHMARK(BM_PaintGlyphAtlasHit);

}  // namespace
