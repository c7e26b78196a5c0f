// An open select list of 500 items on the headless platform (a provider and
// model picker with every model listed): the cost of the frame that a
// pointer move over the list draws. Each move highlights another item, so
// the list is rendered again: every entry copied and rendered, visible or
// not, then laid out, prepainted and painted.
//
// Reported: the mean per frame, and the 50th and 99th percentiles against
// the 8 ms frame budget.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include "headless/popper/popper_root.h"
#include "headless/select/select_content.h"
#include "headless/testing/popper.h"
#include "zuda/testing/pointer_scenario.h"

namespace {

using headless::select::SelectContent;
using headless::select::SelectItem;
using zuda::app::App;
using zuda::window::Window;
using Content = SelectContent<SelectItem>;

constexpr std::size_t kSelectItems = 500;
constexpr float kRowHeight = 24;

// A row as a skin draws one: the check slot and a label beside it.
SelectItem row() {
  zuda::style::StyleRefinement style;
  style.size.width = geometry::Length(geometry::px(240));
  style.size.height = geometry::Length(geometry::px(kRowHeight));
  style.display = xlayout::Display::Flex;
  zuda::style::StyleRefinement focused;
  focused.background = zuda::style::Background(color::Hsla{0.6f, 0.5f, 0.9f, 1.0f});
  return SelectItem()
      .set_style(std::move(style))
      .set_focused_style(std::move(focused))
      .on_children([](Window&, App&) {
        std::vector<zuda::element::AnyElement> children;
        children.push_back(zuda::element::into_any_element(zuda::testing::sized_box(16, 16)));
        children.push_back(zuda::element::into_any_element(
            zuda::testing::sized_box(200, 16).bg(color::Hsla{0.0f, 0.0f, 0.2f, 1.0f})));
        return children;
      });
}

double frame_percentile(std::vector<double> samples, double fraction) {
  std::ranges::sort(samples);
  const auto at = static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1));
  return samples[at];
}

void BM_SelectFrameOnHoverMove(benchmark::State& state) {
  headless::testing::PopperScenario scenario([](Window&, App&) {
    headless::popper::PopperAnchor anchor = headless::popper::popper_anchor_trigger();
    anchor.trigger_corner = anchor.position_corner = geometry::Corner::BottomLeft;
    return zuda::testing::box_at(0, 0, 800, 600)
        .child(headless::popper::PopperRoot<Content>("picker")
                   .set_popper_anchor(anchor)
                   .set_popper_trigger(zuda::testing::box_at(10, 10, 50, 20))
                   .on_popper_content([](Window&, App& app) {
                     auto list = headless::select::select_content_entity(
                         app, headless::select::SelectContentState<SelectItem>::new_(app));
                     list.update(app, [](Content& content, auto&) {
                       for (std::size_t i = 0; i < kSelectItems; ++i) content.add_select_item_(row());
                     });
                     return std::optional(list);
                   }));
  });
  scenario.open(20, 20);
  scenario.play(headless::testing::kPastAnimations);  // the backdrop settled: only the moves draw

  std::vector<double> millis;
  std::size_t n = 0;
  for (auto _ : state) {
    // Alternate between the first two visible rows (the panel starts at y 35).
    const float y = 35 + kRowHeight * static_cast<float>(n++ % 2) + kRowHeight / 2;
    const auto start = std::chrono::steady_clock::now();
    scenario.pointer().move_to(100, y);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count());
    millis.push_back(elapsed.count() * 1000.0);
  }
  state.counters["p50_ms"] = frame_percentile(millis, 0.50);
  state.counters["p99_ms"] = frame_percentile(millis, 0.99);
  state.counters["budget_ms"] = 8;
}
BENCHMARK(BM_SelectFrameOnHoverMove)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
