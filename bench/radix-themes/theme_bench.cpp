// The radix theme's costs: the palette is parsed once per process (1,512 hex
// texts); a change of light or dark mode copies every colour record out of
// it; and skins resolve a colour record and a focus ring for every focusable
// element on every render.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <optional>

#include "radix_colors/color_scales.h"
#include "radix_themes/xtheme/focus_ring.h"
#include "radix_themes/xtheme/theme.h"
#include "radix_themes/xtheme/theme_polychromy.h"
#include "radix_themes/xtheme/xrender_color.h"
#include "zuda/style/style.h"

namespace radix_themes::xtheme {
namespace {

using xsystem::xtheme::ThemeMode;

void BM_PaletteFirstBuild(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(radix_colors::color_scales());
  state.SetItemsProcessed(state.iterations() * 1512);
}
BENCHMARK(BM_PaletteFirstBuild);

void BM_ModeChange(benchmark::State& state) {
  (void)radix_colors::shared_color_scales();  // built once, before timing
  bool dark = false;
  for (auto _ : state) {
    dark = !dark;
    benchmark::DoNotOptimize(ThemePolychromy(dark ? ThemeMode::Dark : ThemeMode::Light, AccentColor::Indigo,
                                             AccentColor::Cyan, GrayColor::Slate));
  }
}
BENCHMARK(BM_ModeChange);

// One render's worth of focusable elements, their colours and variants
// varied as a settings window's are.
void BM_RenderColorAndFocusRingPerElement(benchmark::State& state) {
  const Theme theme;
  constexpr std::size_t element_count = 1000;
  struct Element {
    std::optional<AccentColor> color;
    ColorVariant variant;
  };
  std::array<Element, element_count> elements;
  for (std::size_t i = 0; i < element_count; ++i) {
    elements[i] = {i % 3 == 0 ? std::optional(static_cast<AccentColor>(i % accent_color_count)) : std::nullopt,
                   static_cast<ColorVariant>(i % 7)};
  }
  for (auto _ : state) {
    for (const Element& element : elements) {
      const Color& record = render_color(element.color, element.variant, theme.theme_polychromy());
      benchmark::DoNotOptimize(record.scale.step(9));
      benchmark::DoNotOptimize(refine_focused_polychromy({}, element.color, element.variant, theme));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(element_count));
}
BENCHMARK(BM_RenderColorAndFocusRingPerElement);

}  // namespace
}  // namespace radix_themes::xtheme
