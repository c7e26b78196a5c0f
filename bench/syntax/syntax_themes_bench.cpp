// The theme list as start-up builds it on first use: every carried theme file
// parsed, the offered ones resolved over their parents and their styles read.
// The files are the crate's own themes folder, built into this benchmark the
// same way (see bench/CMakeLists.txt), since the list itself is built once
// per process.

#include <benchmark/benchmark.h>

#include <string_view>
#include <vector>

#include "embedded/bench_theme_files.h"
#include "syntax/syntax_theme.h"

namespace {

std::vector<syntax::ThemeSource> theme_sources() {
  std::vector<syntax::ThemeSource> sources;
  for (const xstd::EmbeddedFile& file : syntax_bench::bench_theme_files()) {
    std::string_view stem = file.path();
    stem.remove_suffix(std::string_view(".toml").size());
    sources.push_back({stem, file.text()});
  }
  return sources;
}

void BM_BuildSyntaxThemes(benchmark::State& state) {
  const std::vector<syntax::ThemeSource> sources = theme_sources();
  for (auto _ : state) {
    auto themes = syntax::build_syntax_themes(sources);
    if (themes.size() != 16) state.SkipWithError("expected the sixteen offered themes");
    benchmark::DoNotOptimize(themes);
  }
}
BENCHMARK(BM_BuildSyntaxThemes)->Unit(benchmark::kMicrosecond);

}  // namespace
