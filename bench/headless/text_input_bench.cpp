// A text area on the headless platform (the fixed-advance fake text system):
// pasting a large text into an empty area, and typing or composing one
// character in the middle of a 10,000-line area, each with the frame that
// follows. The editing figures give the 99th percentile beside the 8 ms
// frame budget; an edit shapes only the lines it touched.
//
// The area stands in a window of its own rather than in the tests'
// TextInputScenario, whose event log keeps a copy of every changed text:
// 1 MB per keystroke here, which would be timed and kept with the edit.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "headless/testing/text_input.h"
#include "headless/text_input/text_input.h"
#include "headless/text_input/text_input_element.h"
#include "zuda/testing/pointer_scenario.h"

namespace {

using headless::text_input::TextInput;
using Clock = std::chrono::steady_clock;
using Cx = zuda::entity::Context<TextInput>;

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

// A focused 780 × 500 text area in an active 800 × 600 window, its input
// method driven in UTF-16 units as the platform drives it.
class Area {
 public:
  Area()
      : scenario_([this](zuda::window::Window&, zuda::app::App& app) {
          zuda::components::Div root = zuda::testing::box_at(0, 0, 800, 600);
          if (!input_) return root;
          const zuda::focus::FocusHandle focus = input_->read(app).state_ref()->focus_handle;
          return std::move(root).child(zuda::testing::box_at(10, 10, 780, 500)
                                           .focusable(focus)
                                           .child(headless::text_input::TextInputElement(*input_)));
        }) {
    scenario_.update([&](zuda::window::Window& window, zuda::app::App& app) {
      input_ = headless::text_input::text_input_entity(window, app);
      input_->read(app).state_ref_mut()->multi_line = true;
    });
    scenario_.native().simulate_active_status_change(true);
    update([](TextInput& input, Cx& cx) { input.focus(cx); });
    scenario_.platform().dispatcher().run_until_parked();
    scenario_.redraw();
  }

  headless::testing::InputMethod input_method() { return headless::testing::InputMethod(scenario_.native()); }
  void redraw() { scenario_.redraw(); }
  template <typename F>
  void update(F&& f) {
    scenario_.update([&](zuda::window::Window&, zuda::app::App& app) { input_->update(app, f); });
  }

 private:
  std::optional<zuda::entity::Entity<TextInput>> input_;
  zuda::testing::PointerScenario scenario_;
};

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
  Area area;
  for (auto _ : state) {
    state.PauseTiming();
    area.update([](TextInput& input, Cx& cx) { input.set_text_("", cx); });
    area.redraw();
    state.ResumeTiming();
    area.input_method().replace_text_in_range(std::nullopt, text);
    area.redraw();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["max_rss_mb"] = max_rss_mb();
}
BENCHMARK(BM_PasteIntoEmptyArea)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

// One edit in the middle of a 10,000-line area and the frame after it;
// `compose` makes it a composition step instead of a typed character.
void edit_mid_text(benchmark::State& state, bool compose) {
  Area area;
  area.input_method().replace_text_in_range(std::nullopt, text_of(10'000));
  const std::size_t middle = 5'000 * 100 + 50;
  area.update([&](TextInput& input, Cx& cx) { input.move_to(middle, cx); });
  area.redraw();
  std::vector<double> frame_ms;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (compose) {
      area.input_method().replace_and_mark_text_in_range(std::nullopt, "x", std::nullopt);
    } else {
      area.input_method().replace_text_in_range(std::nullopt, "x");
    }
    area.redraw();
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
