// A text area on the headless platform (the fixed-advance fake text system):
// pasting a large text into an empty area, and typing or composing one
// character in the middle of a 10,000-line area, each with the frame that
// follows. The editing figures give the 99th percentile beside the 8 ms
// frame budget; unchanged lines come from the line cache.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "headless/testing/text_input.h"
#include "headless/text_input/text_input.h"

namespace {

using headless::testing::TextInputScenario;
using headless::text_input::TextInput;
using Clock = std::chrono::steady_clock;

constexpr double kFrameBudgetMs = 8.0;

// `lines` lines of 99 characters and a line feed.
std::string text_of(std::size_t lines) {
  std::string line;
  for (std::size_t i = 0; line.size() < 99; ++i) line += "word" + std::to_string(i % 10) + " ";
  line.resize(99);
  line += '\n';
  std::string text;
  text.reserve(lines * line.size());
  for (std::size_t i = 0; i < lines; ++i) text += line;
  return text;
}

TextInputScenario::Options area() {
  TextInputScenario::Options options;
  options.box = {{geometry::Pixels(10), geometry::Pixels(10)}, {geometry::Pixels(780), geometry::Pixels(500)}};
  options.multi_line = true;
  return options;
}

double max_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::ranges::sort(values);
  return values[std::min(values.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(values.size())))];
}

// Pasting `state.range(0)` lines (100 bytes each) into an empty area:
// the replacement and the next frame.
void BM_PasteIntoEmptyArea(benchmark::State& state) {
  const std::string text = text_of(static_cast<std::size_t>(state.range(0)));
  TextInputScenario scenario(area());
  scenario.focus();
  for (auto _ : state) {
    state.PauseTiming();
    scenario.update([](TextInput& input, auto& cx, zuda::window::Window&) { input.set_text_("", cx); });
    scenario.redraw();
    state.ResumeTiming();
    scenario.input_method().replace_text_in_range(std::nullopt, text);
    scenario.redraw();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["max_rss_mb"] = max_rss_mb();
}
BENCHMARK(BM_PasteIntoEmptyArea)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

// One edit in the middle of a 10,000-line area and the frame after it;
// `compose` makes it a composition step instead of a typed character.
void edit_mid_text(benchmark::State& state, bool compose) {
  TextInputScenario scenario(area());
  scenario.focus();
  scenario.input_method().replace_text_in_range(std::nullopt, text_of(10'000));
  const std::size_t middle = 5'000 * 100 + 50;
  scenario.update([&](TextInput& input, auto& cx, zuda::window::Window&) { input.move_to(middle, cx); });
  scenario.redraw();
  std::vector<double> frame_ms;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (compose) {
      scenario.input_method().replace_and_mark_text_in_range(std::nullopt, "x", std::nullopt);
    } else {
      scenario.input_method().replace_text_in_range(std::nullopt, "x");
    }
    scenario.redraw();
    frame_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  state.counters["p50_ms"] = percentile(frame_ms, 0.50);
  state.counters["p99_ms"] = percentile(frame_ms, 0.99);
  state.counters["budget_ms"] = kFrameBudgetMs;
}

void BM_TypeMidText(benchmark::State& state) { edit_mid_text(state, false); }
BENCHMARK(BM_TypeMidText)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_ComposeMidText(benchmark::State& state) { edit_mid_text(state, true); }
BENCHMARK(BM_ComposeMidText)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
