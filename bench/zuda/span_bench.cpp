// A frame of a conversation: 1,000 chat-sized messages, each a string that
// wraps in a 600 px column. Once laid out, prepainted and painted from
// scratch every frame; once inside a cached view, whose frames replay the
// last one's output.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <string_view>

#include "geometry/length.h"
#include "zuda/app/app.h"
#include "zuda/components/div.h"
#include "zuda/element/any_view_element.h"
#include "zuda/element/any_view.h"
#include "zuda/entity/context.h"
#include "zuda/window/window.h"
#include "window_fixture.h"

namespace {

using geometry::Length;
using geometry::px;
using zuda::app::App;
using zuda::components::Div;
using zuda::window::Window;

constexpr int kMessages = 1000;

// Whole 50-character phrases are appended until the text reaches 240, so lengths overshoot a
// little: "Message 7: " is 11 characters and ends at 261 after five phrases. The index keeps every
// message's text distinct.
std::string message(int index) {
  std::string text = "Message " + std::to_string(index) + ": ";
  while (text.size() < 240) text += "a reply of a few words that wraps over some lines ";
  return text;
}

Div column() {
  Div page;
  page.style().display = zuda::style::Display::Flex;
  page.style().flex_direction = zuda::style::FlexDirection::Column;
  // Messages wrap against this width; CachedConversationView repeats the 600 and has to change
  // with it.
  page.style().size.width = Length(px(600));
  return page;
}

struct ConversationView {
  static constexpr std::string_view type_name = "bench::ConversationView";

  Div render(Window&, zuda::entity::Context<ConversationView>&) {
    Div page = column();
    for (int index = 0; index < kMessages; ++index) page.child_(message(index));
    return page;
  }
};

// The conversation as a cached view of the column's size.
struct CachedConversationView {
  static constexpr std::string_view type_name = "bench::CachedConversationView";
  // Holds the handle, not the view, so each render wraps the same entity instead of a new one.
  zuda::entity::Entity<ConversationView> conversation;

  Div render(Window&, zuda::entity::Context<CachedConversationView>&) {
    auto style = std::make_shared<zuda::style::StyleRefinement>();
    style->size.width = Length(px(600));
    // A fixed height, 100 px for each of the 1,000 messages; it does not follow kMessages.
    style->size.height = Length(px(100000));
    return zuda::components::div().child(zuda::element::AnyView(conversation).cached(std::move(style)));
  }
};

void BM_FrameOfWrappedSpans(benchmark::State& state) {
  // The temporary window lives until the end of this statement, so the whole timed loop runs
  // inside one update and opening the window is not measured.
  zuda_bench::BenchWindow([](Window&, App&) { return ConversationView{}; }).update([&](Window& window, App& app) {
    for (auto _ : state) {
      // Requested before every draw; the replay benchmark's loop has no such call.
      window.refresh();
      window.draw(app);
    }
  });
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_FrameOfWrappedSpans)->Unit(benchmark::kMillisecond);

void BM_FrameOfWrappedSpansReplayed(benchmark::State& state) {
  zuda_bench::BenchWindow([](Window&, App& app) {
    return CachedConversationView{
        app.new_entity<ConversationView>([](zuda::entity::Context<ConversationView>&) { return ConversationView{}; })};
  }).update([&](Window& window, App& app) {
    // An untimed first draw, so the timed ones have a frame to replay.
    window.draw(app);
    for (auto _ : state) window.draw(app);
  });
  // Counts messages shown, replayed or not, so both benchmarks' rates compare directly.
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_FrameOfWrappedSpansReplayed)->Unit(benchmark::kMillisecond);

}  // namespace
