// Resolving an element's style: the default refined by a base refinement and
// the state refinements that apply, the way every box element does it each
// frame.

#include <benchmark/benchmark.h>

#include "color/hsla.h"
#include "zuda/style/style.h"

namespace {

using namespace zuda::style;

// A card: its base look, a text refinement from its skin, and the hover,
// active and focus states, all applying.
struct CardStyles {
  StyleRefinement base = StyleRefinement().stack_v().p_4().rounded_md().border_1().shadow_xs().bg(color::hsl(0, 0, 100));
  StyleRefinement text = StyleRefinement().font_family("IBM Plex Sans").truncate();
  StyleRefinement hover = StyleRefinement().bg(color::hsl(210, 40, 96)).shadow_md();
  StyleRefinement active = StyleRefinement().bg(color::hsl(210, 40, 90));
  StyleRefinement focus = StyleRefinement().border_1();

  CardStyles() {
    text.text->color = color::hsl(222, 47, 11);
    focus.border_color = color::hsl(221, 83, 53);
  }
};

void BM_ResolveElementStyle(benchmark::State& state) {
  const CardStyles card;
  for (auto _ : state) {
    Style style;
    style.refine(card.base);
    style.refine(card.text);
    style.refine_style_(card.hover);
    style.refine_style_(card.active);
    style.refine_style_(card.focus);
    benchmark::DoNotOptimize(style);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("per element: default plus five refinements, one with text");
}
BENCHMARK(BM_ResolveElementStyle);

}  // namespace
