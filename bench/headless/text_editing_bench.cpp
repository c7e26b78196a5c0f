// Editing operations on the headless platform (the fixed-advance fake text
// system): word motion and select-all, cut, undo in a 1 MB single-line
// field; a vertical caret step in a 10,000-line area with its frame; one
// undo of a group of 1,000 records. The word scans walk the text from its
// start, so their figure is the one to watch as texts grow.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <optional>
#include <string>

#include "headless/testing/text_input.h"
#include "headless/text_area/text_area.h"
#include "headless/text_input/text_input.h"
#include "xstd/shared_string.h"
#include "zuda/testing/pointer_scenario.h"

namespace {

using headless::testing::TextInputScenario;
using headless::text_input::TextInput;
using Window = zuda::window::Window;
using Cx = zuda::entity::Context<TextInput>;

// About `bytes` bytes of five-letter words, one line.
std::string words_of(std::size_t bytes) {
  std::string text;
  text.reserve(bytes + 6);
  for (std::size_t i = 0; text.size() < bytes; ++i) text += "word" + std::to_string(i % 10) + " ";
  return text;
}

void set_text(TextInputScenario& scenario, std::string text) {
  scenario.update([&](TextInput& input, Cx& cx, Window&) { input.set_text_(xstd::SharedString(std::move(text)), cx); });
  scenario.redraw();
}

// One word step left or right from the middle of a 1 MB field, alternating.
void BM_WordMotionIn1MbField(benchmark::State& state) {
  TextInputScenario scenario;
  scenario.focus();
  const std::string text = words_of(1 << 20);
  set_text(scenario, text);
  scenario.update([&](TextInput& input, Cx& cx, Window&) { input.move_to(text.size() / 2, cx); });
  bool right = true;
  for (auto _ : state) {
    scenario.update([&](TextInput& input, Cx& cx, Window& window) {
      if (right) {
        input.alt_right(window, cx);
      } else {
        input.alt_left(window, cx);
      }
    });
    right = !right;
  }
}
BENCHMARK(BM_WordMotionIn1MbField)->Unit(benchmark::kMillisecond);

// Select all, cut and undo in a 1 MB field (the clipboard gets 1 MB twice
// over: written by the cut, the text restored by the undo).
void BM_SelectAllCutUndoIn1MbField(benchmark::State& state) {
  TextInputScenario scenario;
  scenario.focus();
  set_text(scenario, words_of(1 << 20));
  for (auto _ : state) {
    scenario.update([](TextInput& input, Cx& cx, Window& window) {
      input.select_all(window, cx);
      input.cut(window, cx);
      input.undo(window, cx);
    });
  }
}
BENCHMARK(BM_SelectAllCutUndoIn1MbField)->Unit(benchmark::kMillisecond);

// One undo taking back a group of 1,000 one-character records.
void BM_UndoGroupOf1000Records(benchmark::State& state) {
  TextInputScenario scenario;
  scenario.focus();
  for (auto _ : state) {
    state.PauseTiming();
    set_text(scenario, "");
    for (int i = 0; i < 1000; ++i) scenario.input_method().replace_text_in_range(std::nullopt, "x");
    state.ResumeTiming();
    scenario.update([](TextInput& input, Cx& cx, Window& window) { input.undo(window, cx); });
  }
}
BENCHMARK(BM_UndoGroupOf1000Records)->Unit(benchmark::kMillisecond);

// Up or down in a 10,000-line area and the frame after it, alternating
// round the middle line.
void BM_UpDownIn10000LineArea(benchmark::State& state) {
  using headless::text_area::TextArea;
  std::optional<zuda::entity::Entity<TextArea>> area;
  zuda::testing::PointerScenario scenario([&](Window&, zuda::app::App&) {
    zuda::components::Div root = zuda::testing::box_at(0, 0, 800, 600);
    if (area) root = std::move(root).child(zuda::testing::box_at(10, 10, 780, 500).child(*area));
    return root;
  });
  std::string text;
  for (int i = 0; i < 10'000; ++i) text += words_of(60) + "\n";
  const std::size_t middle = text.size() / 2;
  scenario.update([&](Window& window, zuda::app::App& app) {
    area = headless::text_area::text_area_entity(window, app);
    area->update(app, [&](TextArea& input, zuda::entity::Context<TextArea>& cx) {
      input.set_text_(xstd::SharedString(std::move(text)), cx);
      input.move_to(middle, cx);
    });
  });
  scenario.redraw();
  std::int64_t rows = 1;
  for (auto _ : state) {
    scenario.update([&](Window&, zuda::app::App& app) {
      area->update(app, [&](TextArea& input, zuda::entity::Context<TextArea>& cx) { input.move_up_down(rows, cx); });
    });
    scenario.frame();
    rows = -rows;
  }
}
BENCHMARK(BM_UpDownIn10000LineArea)->Unit(benchmark::kMillisecond);

}  // namespace
