// The frame that first shows a code block in a language the process has not
// highlighted yet, and the frame that shows it highlighted: each iteration
// draws a 20-line block in the next of the highlighter's 21 languages, lets
// the background work run (untimed) and draws the next frame. Iterations are
// the languages, once each per process. p50 and max of each frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frame_timing.h"
#include "headless/code_block/code_block.h"
#include "syntax/syntax_manager.h"
#include "syntax/syntax_theme.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/test_platform.h"
#include "zuda/window/window.h"

namespace {

constexpr std::array<std::string_view, 21> kLanguages = {
    "bash", "c",        "cpp",  "css", "elixir", "go",   "html", "java",  "javascript", "typescript", "json",
    "lua",  "markdown", "php",  "python", "ruby", "rust", "scala", "sql", "yaml",       "zig"};

void BM_CodeBlockFirstOfALanguage(benchmark::State& state) {
  // Lines that most of the languages read without much error recovery, so
  // that the highlighted frame is about the language's first use, not its
  // parser's recovery.
  std::string code;
  for (int line = 0; line < 20; ++line) code += "total = count(1, \"two\") + items[3]\n";
  std::size_t language = 0;
  auto platform = std::make_shared<zuda::testing::TestPlatform>();
  zuda::testing::PointerScenario scenario(
      platform,
      [&](zuda::window::Window&, zuda::App&) {
        return zuda::testing::sized_box(800, 2000).child(
            headless::code_block::code_block_from_state({})
                .set_language(xstd::SharedString(std::string(kLanguages[language])))
                .set_text(code));
      },
      zuda::testing::ScenarioRoot::View,
      [](zuda::App& app) { app.set_global(syntax::SyntaxManager::make(syntax::light_syntax_theme())); });
  std::vector<double> first_ms;
  std::vector<double> highlighted_ms;
  for (auto _ : state) {
    const auto start = headless_bench::Clock::now();
    scenario.redraw();
    first_ms.push_back(headless_bench::ms_since(start));
    state.PauseTiming();
    platform->dispatcher().run_until_parked();
    state.ResumeTiming();
    // The frame the block asks for once its query is ready (with the query
    // compiled in the first frame, that frame draws it alike).
    const auto next = headless_bench::Clock::now();
    scenario.frame();
    highlighted_ms.push_back(headless_bench::ms_since(next));
    ++language;
  }
  std::ranges::sort(first_ms);
  std::ranges::sort(highlighted_ms);
  state.counters["first_p50_ms"] = first_ms[first_ms.size() / 2];
  state.counters["first_max_ms"] = first_ms.back();
  state.counters["highlighted_p50_ms"] = highlighted_ms[highlighted_ms.size() / 2];
  state.counters["highlighted_max_ms"] = highlighted_ms.back();
}
BENCHMARK(BM_CodeBlockFirstOfALanguage)->Unit(benchmark::kMillisecond)->Iterations(kLanguages.size());

}  // namespace
