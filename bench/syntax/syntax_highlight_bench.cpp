// The highlighter on 2,000-line files: from scratch, answered from memory, a
// Rust file growing by 40-byte appends as a streamed reply grows its code
// block or by one long piece, and a theme switch (one short block, and ten long blocks on screen).

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "highlight_cache.h"
#include "highlighter.h"
#include "ropex/ropex.h"
#include "syntax/language_table.h"
#include "syntax/syntax_manager.h"
#include "syntax/syntax_theme.h"

namespace {

// About 2,000 lines: a block of code repeated with its names numbered from
// `first`, so that files with different `first` differ.
std::string rust_file(int first = 0) {
  std::string text = "use std::collections::HashMap;\n\n";
  for (int i = first; std::ranges::count(text, '\n') < 2000; ++i) {
    text += fmt::format(R"(/// Item number {0}.
#[derive(Debug, Clone)]
pub struct Item{0}<'a> {{
    name: &'a str, // the name
    count: u32,
}}

impl<'a> Item{0}<'a> {{
    pub fn new(name: &'a str) -> Self {{
        let label = "item \"{0}\"\n";
        let total = (0..{0}).map(|x| x * 2).sum::<u32>();
        Self {{ name, count: total + label.len() as u32 }}
    }}
}}

)",
                        i);
  }
  return text;
}

std::string typescript_file() {
  std::string text = "import { readFile } from \"fs\";\n\n";
  for (int i = 0; std::ranges::count(text, '\n') < 2000; ++i) {
    text += fmt::format(R"(/** Item number {0}. */
export interface Item{0} {{
  name: string;
  count: number;
}}

export class Store{0}<T extends Item{0}> {{
  private items: T[] = [];
  add(item: T): number {{
    const label = `item ${{item.name}} {0}`;
    return this.items.push(item) + label.length; // the new length
  }}
}}

)",
                        i);
  }
  return text;
}

const syntax::SyntaxMap& syntax_map() {
  static const syntax::SyntaxMap map = *syntax::new_syntax_map(syntax::light_syntax_theme());
  return map;
}

void highlight_from_scratch(benchmark::State& state, std::string_view language, const std::string& text) {
  const syntax::Syntax& syntax = syntax_map().at(std::string(language));
  const ropex::Ropex rope = ropex::Ropex::from(text);
  for (auto _ : state) {
    const auto tree = syntax::detail::parse(syntax, rope);
    benchmark::DoNotOptimize(syntax::detail::highlight_tree(syntax, rope, *tree, {0, text.size()}));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["lines"] = static_cast<double>(std::ranges::count(text, '\n'));
}

void BM_HighlightRustFromScratch(benchmark::State& state) { highlight_from_scratch(state, "rust", rust_file()); }
void BM_HighlightTypeScriptFromScratch(benchmark::State& state) {
  highlight_from_scratch(state, "typescript", typescript_file());
}

void BM_HighlightCacheHit(benchmark::State& state) {
  const std::string text = rust_file();
  const ropex::Ropex rope = ropex::Ropex::from(text);
  auto manager = syntax::SyntaxManager::make(syntax::light_syntax_theme());
  manager.syntax_highlights("rust", rope, {0, text.size()});
  for (auto _ : state) benchmark::DoNotOptimize(manager.syntax_highlights("rust", rope, {0, text.size()}));
}

double thread_cpu_us() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// The whole file streamed in 40-byte appends, each answered through the
// cache as a code block asks (what changed since the last append, the parse
// within its budget): the per-append p99, the appends whose parse spent its
// budget, and the stream's total against highlighting every step from
// scratch; within_budget:0 lets every parse run to its end.
void BM_HighlightRustGrowing(benchmark::State& state) {
  const std::string text = rust_file();
  const syntax::Syntax& syntax = syntax_map().at("rust");
  const syntax::detail::HighlightBudget budget = state.range(0) != 0 ? syntax::detail::HighlightCache::kGrowingBudget
                                                                      : syntax::detail::HighlightCache::kNoLimit;
  std::vector<double> append_us;
  std::vector<double> append_cpu_us;  // the thread's own time: what a loaded machine's waits leave out
  double cached_total = 0;
  double scratch_total = 0;
  std::size_t unfinished = 0;
  for (auto _ : state) {
    syntax::detail::HighlightCache cache;
    append_us.clear();
    append_cpu_us.clear();
    cached_total = scratch_total = 0;
    unfinished = 0;
    std::size_t known = 0;
    for (std::size_t len = 40;; len = std::min(text.size(), len + 40)) {
      const ropex::Ropex rope = ropex::Ropex::from(std::string_view(text).substr(0, len));
      const double cpu_start = thread_cpu_us();
      const auto start = std::chrono::steady_clock::now();
      const syntax::SyntaxHighlightsTail tail = cache.highlights_after(syntax, rope, known, budget);
      benchmark::DoNotOptimize(tail);
      const auto middle = std::chrono::steady_clock::now();
      append_cpu_us.push_back(thread_cpu_us() - cpu_start);
      benchmark::DoNotOptimize(syntax::detail::highlight_tree(syntax, rope, *syntax::detail::parse(syntax, rope), {0, len}));
      const auto end = std::chrono::steady_clock::now();
      if (!tail.complete) ++unfinished;
      known = len;
      append_us.push_back(std::chrono::duration<double, std::micro>(middle - start).count());
      cached_total += append_us.back();
      scratch_total += std::chrono::duration<double, std::micro>(end - middle).count();
      if (len == text.size()) break;
    }
  }
  std::ranges::sort(append_us);
  state.counters["appends"] = static_cast<double>(append_us.size());
  state.counters["unfinished"] = static_cast<double>(unfinished);
  state.counters["p50_us"] = append_us[append_us.size() / 2];
  state.counters["p99_us"] = append_us[append_us.size() * 99 / 100];
  std::ranges::sort(append_cpu_us);
  state.counters["p99_cpu_us"] = append_cpu_us[append_cpu_us.size() * 99 / 100];
  state.counters["max_cpu_us"] = append_cpu_us.back();
  state.counters["total_ms"] = cached_total / 1000;
  state.counters["scratch_total_ms"] = scratch_total / 1000;
}

// A long piece at once, as a block arrives when a reply is shown after it
// streamed elsewhere: 200 bytes highlighted, then the whole file asked for
// as a grown text and asked for again, as the code block does on the frames
// after, until complete. The asks it took and the longest and last ask's
// time; budgets:0 lets the parse and query run to their end, 1 budgets the
// parse only, 2 the parse and the query.
void BM_HighlightRustOneLongPiece(benchmark::State& state) {
  const std::string text = rust_file();
  const syntax::Syntax& syntax = syntax_map().at("rust");
  using syntax::detail::HighlightCache;
  const syntax::detail::HighlightBudget budgets[] = {
      HighlightCache::kNoLimit,
      {.parse = HighlightCache::kGrowingBudget.parse, .query = syntax::detail::kNoWorkLimit},
      HighlightCache::kGrowingBudget,
  };
  const syntax::detail::HighlightBudget budget = budgets[state.range(0)];
  const ropex::Ropex start = ropex::Ropex::from(std::string_view(text).substr(0, 200));
  const ropex::Ropex whole = ropex::Ropex::from(text);
  std::vector<double> ask_us;
  for (auto _ : state) {
    HighlightCache cache;
    cache.highlights(syntax, start, {0, 200});
    ask_us.clear();
    std::size_t known = 200;
    for (bool complete = false; !complete; known = text.size()) {
      const auto begin = std::chrono::steady_clock::now();
      const syntax::SyntaxHighlightsTail tail = cache.highlights_after(syntax, whole, known, budget);
      ask_us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count());
      complete = tail.complete;
      benchmark::DoNotOptimize(tail);
    }
  }
  state.counters["asks"] = static_cast<double>(ask_us.size());
  state.counters["last_ask_us"] = ask_us.back();
  state.counters["longest_ask_us"] = std::ranges::max(ask_us);
}

void BM_SyntaxThemeSwitch(benchmark::State& state) {
  auto manager = syntax::SyntaxManager::make(syntax::light_syntax_theme());
  const ropex::Ropex line = ropex::Ropex::from("fn main() {}");
  bool dark = false;
  for (auto _ : state) {
    dark = !dark;
    manager.set_syntax_theme_(dark ? syntax::dark_syntax_theme() : syntax::light_syntax_theme());
    // A theme change as the next frame pays for it: one short block in the new colours.
    benchmark::DoNotOptimize(manager.syntax_highlights("rust", line, {0, 12}));
  }
}

// Ten 2,000-line blocks on screen, highlighted once; each iteration switches
// the theme and asks for all ten again, as the next frame does.
void BM_SyntaxThemeSwitchTenBlocks(benchmark::State& state) {
  std::vector<ropex::Ropex> blocks;
  for (int i = 0; i < 10; ++i) blocks.push_back(ropex::Ropex::from(std::string_view(rust_file(i * 1000))));
  auto manager = syntax::SyntaxManager::make(syntax::light_syntax_theme());
  for (const ropex::Ropex& block : blocks) manager.syntax_highlights("rust", block, {0, block.len()});
  bool dark = false;
  for (auto _ : state) {
    dark = !dark;
    manager.set_syntax_theme_(dark ? syntax::dark_syntax_theme() : syntax::light_syntax_theme());
    for (const ropex::Ropex& block : blocks) {
      benchmark::DoNotOptimize(manager.syntax_highlights("rust", block, {0, block.len()}));
    }
  }
}

}  // namespace

BENCHMARK(BM_HighlightRustFromScratch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HighlightTypeScriptFromScratch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HighlightCacheHit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HighlightRustGrowing)->ArgName("within_budget")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HighlightRustOneLongPiece)->ArgName("budgets")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyntaxThemeSwitch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyntaxThemeSwitchTenBlocks)->Unit(benchmark::kMillisecond);

