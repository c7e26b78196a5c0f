// One frame of a long reply under the test skin (layout, prepaint, paint),
// with the real text system and fonts, against the 8 ms frame budget: a
// finished reply redrawn, and a reply growing by 20 bytes a frame through
// the incremental converter, as a streamed message does. Counters give the
// frames' p50 and p99 in milliseconds.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "headless/rich_text/markdown.h"
#include "headless/rich_text/rich_text.h"
#include "headless/testing/rich_text.h"
#include "headless/testing/rich_text_skin.h"
#include "zuda/components/div.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/test_platform.h"
#include "zuda_text/testing/test_fonts.h"

#include "frame_timing.h"

namespace {

using headless::rich_text::RichTextMarkup;
using headless::rich_text::RichTextState;
using headless::testing::SkinRichText;
using headless_bench::Clock;
using headless_bench::markups_of;
using headless_bench::ms_since;

constexpr std::size_t kCodeBlocks = 20;
constexpr std::size_t kMixedReplyBytes = 50 * 1024;

std::string code_block(std::size_t i) {
  return fmt::format("```rust\nfn block_{0}(x: u32) -> u32 {{\n    // step {0}\n    let y = x * {0};\n"
                     "    y + {0}\n}}\n\nfn main() {{\n    println!(\"{{}}\", block_{0}(2));\n}}\n```\n\n",
                     i);
}

// About 50 KB of mixed blocks: the chat corpus with the rich text fixtures,
// and a code block of its own after each twentieth of it (at a blank line
// outside the corpus's own fences).
const std::string& mixed_reply() {
  static const std::string text = [] {
    const std::string corpus = headless::testing::rich_text_corpus(3, kMixedReplyBytes - kCodeBlocks * 160);
    const std::size_t stretch = corpus.size() / kCodeBlocks;
    std::string out;
    std::size_t added = 0;
    bool in_fence = false;
    std::size_t at = 0;
    while (at < corpus.size()) {
      std::size_t end = corpus.find('\n', at);
      end = end == std::string::npos ? corpus.size() : end + 1;
      const std::string_view line = std::string_view(corpus).substr(at, end - at);
      out += line;
      if (line.starts_with("```") || line.starts_with("~~~")) in_fence = !in_fence;
      if (!in_fence && line == "\n" && added < kCodeBlocks && out.size() >= (added + 1) * stretch) {
        out += code_block(added++);
      }
      at = end;
    }
    while (added < kCodeBlocks) out += "\n\n" + code_block(added++);
    return out;
  }();
  return text;
}

// A window 800 px wide showing one rich text with the test skin.
struct FrameBench {
  std::shared_ptr<zuda::testing::TestPlatform> platform = [] {
    auto platform = std::make_shared<zuda::testing::TestPlatform>();
    zuda_text::testing::use_linux_text_system(*platform);
    return platform;
  }();
  std::shared_ptr<std::optional<zuda::Entity<SkinRichText>>> entity =
      std::make_shared<std::optional<zuda::Entity<SkinRichText>>>();
  zuda::testing::PointerScenario scenario{platform, [entity = entity](zuda::window::Window&, zuda::App&) {
                                            zuda::components::Div root = zuda::components::div();
                                            root.style().size.width = geometry::Length(geometry::px(800));
                                            if (*entity) root.child_(**entity);
                                            return root;
                                          }};

  explicit FrameBench(std::string_view text) {
    scenario.update([&](zuda::window::Window&, zuda::App& app) {
      auto state = RichTextState::new_(xstd::SharedString(std::string(text)),
                                       markups_of(headless::rich_text::rich_text_markups_from_markdown(text)), app);
      *entity = headless::testing::skin_rich_text_entity(state, app);
    });
    scenario.redraw();
  }

  void set_text(std::string_view text, std::span<const RichTextMarkup> markups) {
    scenario.update([&](zuda::window::Window&, zuda::App& app) {
      (*entity)->update(app, [&](SkinRichText& rich_text, zuda::Context<SkinRichText>& cx) {
        rich_text.set_text_(xstd::SharedString(std::string(text)), markups_of(markups));
        cx.notify();
      });
    });
  }
};

void report_against_budget(benchmark::State& state, std::vector<double>& frame_ms) {
  std::sort(frame_ms.begin(), frame_ms.end());
  state.counters["p50_frame_ms"] = frame_ms[frame_ms.size() / 2];
  state.counters["p99_frame_ms"] = frame_ms[frame_ms.size() * 99 / 100];
  state.counters["budget_ms"] = 8;
}


void BM_ReplyFrame(benchmark::State& state) {
  FrameBench bench(mixed_reply());
  std::vector<double> frame_ms;
  for (auto _ : state) {
    const auto start = Clock::now();
    bench.scenario.redraw();
    frame_ms.push_back(ms_since(start));
  }
  report_against_budget(state, frame_ms);
  state.counters["reply_bytes"] = static_cast<double>(mixed_reply().size());
}
BENCHMARK(BM_ReplyFrame)->Unit(benchmark::kMillisecond)->Iterations(200);

// The reply's last 4 KB streamed in 20-byte appends, one frame each: the
// append, the markups handed over, the frame.
void BM_GrowingReplyFrame(benchmark::State& state) {
  const std::string& text = mixed_reply();
  const std::size_t streamed_from = text.size() - 4096;
  std::vector<double> frame_ms;
  for (auto _ : state) {
    state.PauseTiming();
    headless::rich_text::IncrementalConverter converter;
    converter.append(std::string_view(text).substr(0, streamed_from));
    FrameBench bench(converter.text());
    state.ResumeTiming();
    for (std::size_t at = streamed_from; at < text.size(); at += 20) {
      const auto start = Clock::now();
      converter.append(std::string_view(text).substr(at, 20));
      bench.set_text(converter.text(), *converter.markups());
      bench.scenario.frame();
      frame_ms.push_back(ms_since(start));
    }
  }
  report_against_budget(state, frame_ms);
}
BENCHMARK(BM_GrowingReplyFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

// A reply nested 10,000 levels deep (lists, or quotes), opened and then
// redrawn, beside a flat reply of the same bytes (the same markers, spaced so
// they read as text): what nesting costs over its text. Counters give the
// opening (conversion and first frame) and the redraws in milliseconds.
std::string nested_reply(std::string_view marker, bool flat) {
  constexpr std::size_t kLevels = 10'000;
  // Flat, a paragraph's first word comes first: the markers after it are text.
  std::string text = flat ? "a " : "";
  for (std::size_t i = 0; i < kLevels; ++i) text += marker;
  return text + "the innermost words";
}

void nested_frames(benchmark::State& state, std::string_view marker, bool flat) {
  const std::string text = nested_reply(marker, flat);
  std::vector<double> open_ms;
  std::vector<double> frame_ms;
  for (auto _ : state) {
    const auto opening = Clock::now();
    FrameBench bench(text);
    open_ms.push_back(ms_since(opening));
    for (int frame = 0; frame < 20; ++frame) {
      const auto start = Clock::now();
      bench.scenario.redraw();
      frame_ms.push_back(ms_since(start));
    }
  }
  std::sort(open_ms.begin(), open_ms.end());
  state.counters["open_ms"] = open_ms[open_ms.size() / 2];
  report_against_budget(state, frame_ms);
  state.counters["reply_bytes"] = static_cast<double>(text.size());
}

void BM_NestedListsFrame(benchmark::State& state) { nested_frames(state, "- ", false); }
void BM_NestedQuotesFrame(benchmark::State& state) { nested_frames(state, "> ", false); }
void BM_FlatOfTheSameBytesFrame(benchmark::State& state) { nested_frames(state, "- ", true); }
BENCHMARK(BM_NestedListsFrame)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_NestedQuotesFrame)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FlatOfTheSameBytesFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
