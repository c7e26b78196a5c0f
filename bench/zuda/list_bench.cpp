// Scrolling a long conversation: the root view of an 800 × 600 window is a
// bottom-gravity list of 10,000 text messages of 1 to 12 wrapped lines,
// with 1,024 px of overdraw, on the test platform (no GPU; the fixed-advance
// fake text system).
//
// - BM_ScrollLongConversation: one wheel event of three lines over the list,
//   then the frame request that lays out, prepaints and paints the window.
//   The list scrolls up from the end (measuring the messages it reaches for
//   the first time) and turns back at either end. The time is the event's
//   and the frame's, with the 50th and 99th percentiles of the frames as
//   counters (goal: p99 under 8 ms).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "xstd/shared_string.h"
#include "zuda/app/app.h"
#include "zuda/components/div.h"
#include "zuda/components/list.h"
#include "zuda/element/any_element.h"
#include "zuda/entity/context.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/testing/test_platform.h"
#include "zuda/testing/test_window.h"
#include "zuda/window/window.h"
#include "window_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using geometry::Length;
using geometry::px;
using zuda::components::ListGravity;
using zuda::components::ListState;

constexpr std::size_t kMessages = 10'000;

// Message `ix`: a sentence repeated 1 to 12 times, so it wraps to a
// different number of lines.
std::vector<xstd::SharedString> conversation() {
  std::vector<xstd::SharedString> messages;
  messages.reserve(kMessages);
  for (std::size_t ix = 0; ix < kMessages; ++ix) {
    std::string text = fmt::format("Message {}:", ix);
    for (std::size_t sentence = 0; sentence <= (ix * 7) % 12; ++sentence) {
      text += " A few words of an ordinary reply, long enough to wrap inside the thread.";
    }
    messages.emplace_back(std::move(text));
  }
  return messages;
}

struct ConversationView {
  static constexpr std::string_view type_name = "bench::ConversationView";
  ListState messages;
  std::shared_ptr<const std::vector<xstd::SharedString>> texts;

  zuda::components::List render(zuda::window::Window&, zuda::entity::Context<ConversationView>&) {
    zuda::components::List list =
        zuda::components::list(messages, [texts = texts](std::size_t ix, zuda::window::Window&, zuda::app::App&) {
          return zuda::element::AnyElement::make(zuda::components::div().p_2().child((*texts)[ix]));
        });
    list.style().size.width = Length(px(800));
    list.style().size.height = Length(px(600));
    return list;
  }
};

void BM_ScrollLongConversation(benchmark::State& state) {
  auto platform = std::make_shared<zuda::testing::TestPlatform>();
  auto cell = zuda::app::AppManager::create(std::make_shared<zuda::asset::EmptyAssetManager>(), platform);
  const ListState messages(kMessages, ListGravity::Bottom, px(1024));
  const auto texts = std::make_shared<const std::vector<xstd::SharedString>>(conversation());
  const zuda::windowing::AnyWindowHandle handle = cell->borrow_mut()->update_app([&](zuda::app::AppManager& manager) {
    return *manager.new_window(zuda::window::window_builder(
        [messages, texts](zuda::window::Window&, zuda::app::App&) { return ConversationView{messages, texts}; }));
  });
  zuda::testing::TestWindow& window = *platform->window(handle);
  window.limit_presented_scenes(0);
  const zuda::mouse::Position over_list{px(400), px(300)};
  window.simulate_input(zuda::mouse::MouseMoveEvent{.position = over_list, .pressed_button = {}, .modifiers = {}});
  window.simulate_request_frame();

  float lines = 3;  // up, towards the first message
  std::vector<double> frames_ms;
  for (auto _ : state) {
    const auto started = Clock::now();
    window.simulate_input(zuda::mouse::ScrollWheelEvent{.position = over_list,
                                                        .delta = zuda::mouse::ScrollDelta::Lines{0, lines},
                                                        .modifiers = {},
                                                        .touch_phase = zuda::mouse::TouchPhase::Moved});
    window.simulate_request_frame();
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    state.SetIterationTime(elapsed);
    frames_ms.push_back(elapsed * 1000.0);

    if (lines > 0 && messages.offset().y.value >= 0) lines = -3;
    if (lines < 0 && !messages.logical_scroll_top()) lines = 3;
  }
  zuda_bench::report_frame_percentiles(state, std::move(frames_ms));
}
BENCHMARK(BM_ScrollLongConversation)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
